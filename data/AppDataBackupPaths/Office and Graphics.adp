LibreOffice
%XDG_CONFIG_HOME%/libreoffice

GIMP
%XDG_CONFIG_HOME%/GIMP

Inkscape
%XDG_CONFIG_HOME%/inkscape

Krita
%XDG_DATA_HOME%/krita
%XDG_CONFIG_HOME%/kritarc
%XDG_CONFIG_HOME%/kritashortcutsrc

Blender
%XDG_CONFIG_HOME%/blender

darktable
%XDG_CONFIG_HOME%/darktable

Document Viewer
%XDG_CONFIG_HOME%/evince
HKEY_CURRENT_USER\org\gnome\evince
