Visual Studio Code
%XDG_CONFIG_HOME%/Code/User

VSCodium
%XDG_CONFIG_HOME%/VSCodium/User

gedit
%XDG_CONFIG_HOME%/gedit
%XDG_DATA_HOME%/gedit
HKEY_CURRENT_USER\org\gnome\gedit

GNOME Text Editor
%XDG_DATA_HOME%/org.gnome.TextEditor
HKEY_CURRENT_USER\org\gnome\TextEditor

Vim
%HOME%/.vim
%HOME%/.vimrc
%HOME%/.gvimrc

Neovim
%XDG_CONFIG_HOME%/nvim
%XDG_DATA_HOME%/nvim

Emacs
%HOME%/.emacs.d
%XDG_CONFIG_HOME%/emacs
%HOME%/.emacs

JetBrains IDEs
%XDG_CONFIG_HOME%/JetBrains

Sublime Text
%XDG_CONFIG_HOME%/sublime-text

Kate
%XDG_DATA_HOME%/kate
%XDG_CONFIG_HOME%/katerc

Git
%XDG_CONFIG_HOME%/git
%HOME%/.gitconfig

SSH
%HOME%/.ssh
