@echo off
rem Plays the production in its own folder, whatever folder this was started from.
cd /d "%~dp0demo"
"%~dp0copper-lantern.exe" %*
