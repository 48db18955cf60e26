Firefox
%HOME%/.mozilla/firefox
%XDG_CONFIG_HOME%/mozilla/firefox

Chromium
%XDG_CONFIG_HOME%/chromium

Google Chrome
%XDG_CONFIG_HOME%/google-chrome

Brave
%XDG_CONFIG_HOME%/BraveSoftware/Brave-Browser

GNOME Web
%XDG_CONFIG_HOME%/epiphany
%XDG_DATA_HOME%/epiphany
HKEY_CURRENT_USER\org\gnome\epiphany
