VLC
%XDG_CONFIG_HOME%/vlc

Rhythmbox
%XDG_DATA_HOME%/rhythmbox
HKEY_CURRENT_USER\org\gnome\rhythmbox

mpv
%XDG_CONFIG_HOME%/mpv

Audacity
%HOME%/.audacity-data
%XDG_CONFIG_HOME%/audacity
%XDG_DATA_HOME%/audacity

OBS Studio
%XDG_CONFIG_HOME%/obs-studio

Shotwell
%XDG_DATA_HOME%/shotwell
HKEY_CURRENT_USER\org\yorba\shotwell

Strawberry
%XDG_CONFIG_HOME%/strawberry
%XDG_DATA_HOME%/strawberry
