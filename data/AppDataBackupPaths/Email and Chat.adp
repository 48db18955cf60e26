Thunderbird
%HOME%/.thunderbird

Evolution
%XDG_CONFIG_HOME%/evolution
%XDG_DATA_HOME%/evolution
HKEY_CURRENT_USER\org\gnome\evolution

Element
%XDG_CONFIG_HOME%/Element

Signal
%XDG_CONFIG_HOME%/Signal

Telegram Desktop
%XDG_DATA_HOME%/TelegramDesktop

Discord
%XDG_CONFIG_HOME%/discord

Slack
%XDG_CONFIG_HOME%/Slack

Pidgin
%HOME%/.purple

HexChat
%XDG_CONFIG_HOME%/hexchat
