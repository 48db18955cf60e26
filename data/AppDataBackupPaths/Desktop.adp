GNOME Desktop Settings
HKEY_CURRENT_USER\org\gnome\desktop\a11y
HKEY_CURRENT_USER\org\gnome\desktop\app-folders
HKEY_CURRENT_USER\org\gnome\desktop\applications
HKEY_CURRENT_USER\org\gnome\desktop\background
HKEY_CURRENT_USER\org\gnome\desktop\calendar
HKEY_CURRENT_USER\org\gnome\desktop\datetime
HKEY_CURRENT_USER\org\gnome\desktop\input-sources
HKEY_CURRENT_USER\org\gnome\desktop\interface
HKEY_CURRENT_USER\org\gnome\desktop\lockdown
HKEY_CURRENT_USER\org\gnome\desktop\media-handling
HKEY_CURRENT_USER\org\gnome\desktop\notifications
HKEY_CURRENT_USER\org\gnome\desktop\peripherals
HKEY_CURRENT_USER\org\gnome\desktop\privacy
HKEY_CURRENT_USER\org\gnome\desktop\screensaver
HKEY_CURRENT_USER\org\gnome\desktop\search-providers
HKEY_CURRENT_USER\org\gnome\desktop\session
HKEY_CURRENT_USER\org\gnome\desktop\sound
HKEY_CURRENT_USER\org\gnome\desktop\thumbnail-cache
HKEY_CURRENT_USER\org\gnome\desktop\thumbnailers
HKEY_CURRENT_USER\org\gnome\desktop\wm\keybindings
HKEY_CURRENT_USER\org\gnome\desktop\wm\preferences

GNOME Shell
%XDG_DATA_HOME%/gnome-shell/extensions
HKEY_CURRENT_USER\org\gnome\shell

GNOME Terminal
HKEY_CURRENT_USER\org\gnome\terminal\legacy

GNOME Files
%XDG_DATA_HOME%/nautilus
HKEY_CURRENT_USER\org\gnome\nautilus

GNOME Keyboard Shortcuts
HKEY_CURRENT_USER\org\gnome\settings-daemon\plugins\media-keys
HKEY_CURRENT_USER\org\gnome\desktop\wm\keybindings

KDE Plasma
%XDG_DATA_HOME%/plasma
%XDG_CONFIG_HOME%/kdeglobals
%XDG_CONFIG_HOME%/kwinrc
%XDG_CONFIG_HOME%/kglobalshortcutsrc
%XDG_CONFIG_HOME%/plasmarc
%XDG_CONFIG_HOME%/plasmashellrc
%XDG_CONFIG_HOME%/plasma-org.kde.plasma.desktop-appletsrc
%XDG_CONFIG_HOME%/kcminputrc
%XDG_CONFIG_HOME%/kscreenlockerrc
%XDG_CONFIG_HOME%/ksmserverrc

Konsole
%XDG_DATA_HOME%/konsole
%XDG_CONFIG_HOME%/konsolerc

Dolphin
%XDG_DATA_HOME%/dolphin
%XDG_CONFIG_HOME%/dolphinrc

Xfce
%XDG_CONFIG_HOME%/xfce4

Tilix
HKEY_CURRENT_USER\com\gexperts\Tilix

GTK Settings
%XDG_CONFIG_HOME%/gtk-3.0
%XDG_CONFIG_HOME%/gtk-4.0
%HOME%/.gtkrc-2.0

Fonts
%XDG_DATA_HOME%/fonts
%XDG_CONFIG_HOME%/fontconfig

Autostart Entries
%XDG_CONFIG_HOME%/autostart

Application Menu Entries
%XDG_DATA_HOME%/applications
%XDG_CONFIG_HOME%/mimeapps.list
