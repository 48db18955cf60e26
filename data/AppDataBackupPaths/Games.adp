Steam
%STEAM%/config
%STEAM%/userdata

Dota 2 (Steam Cloud)
%STEAM_CLOUD%/570/remote
%STEAM_CLOUD%/570/local

Counter-Strike 2 (Steam Cloud)
%STEAM_CLOUD%/730/local/cfg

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

Lutris
%XDG_CONFIG_HOME%/lutris
%XDG_DATA_HOME%/lutris
