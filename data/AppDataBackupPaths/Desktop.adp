GNOME Desktop Settings
HKEY_CURRENT_USER\org\gnome\desktop

GNOME Shell
%XDG_DATA_HOME%/gnome-shell/extensions
HKEY_CURRENT_USER\org\gnome\shell

GNOME Terminal
HKEY_CURRENT_USER\org\gnome\terminal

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
%XDG_DATA_HOME%/applications/*.desktop
%XDG_CONFIG_HOME%/mimeapps.list
