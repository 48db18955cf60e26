Steam
%STEAM%/userdata

Stardew Valley
%XDG_CONFIG_HOME%/StardewValley

Terraria
%XDG_DATA_HOME%/Terraria

Minecraft
%HOME%/.minecraft/saves
%HOME%/.minecraft/options.txt
%HOME%/.minecraft/launcher_profiles.json

Factorio
%HOME%/.factorio/saves
%HOME%/.factorio/config
%HOME%/.factorio/mods
%STEAM_CLOUD%/427520/remote

Lutris
%XDG_CONFIG_HOME%/lutris
%XDG_DATA_HOME%/lutris
