# Installation layout and Debian package.
