Thunderbird
%HOME%/.thunderbird
%XDG_CONFIG_HOME%/thunderbird

Evolution
%XDG_CONFIG_HOME%/evolution
%XDG_DATA_HOME%/evolution
HKEY_CURRENT_USER\org\gnome\evolution

Telegram Desktop
%XDG_DATA_HOME%/TelegramDesktop

Pidgin
%HOME%/.purple

HexChat
%XDG_CONFIG_HOME%/hexchat
