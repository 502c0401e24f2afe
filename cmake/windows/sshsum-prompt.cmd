@echo off
rem The "sshsum command prompt" of the Start menu: sshsum on the PATH, and
rem the current directory a folder of the user's own, %USERPROFILE%\sshsum,
rem that holds a copy of the example (Dat\ssh.dat), made the first time.
rem The program's folder is read-only for users; ssh.rez is written in the
rem folder of the chosen data file.
set "PATH=%~dp0;%PATH%"
if not exist "%USERPROFILE%\sshsum\Dat\ssh.dat" (
  mkdir "%USERPROFILE%\sshsum\Dat" 2>nul
  copy /y "%~dp0Dat\ssh.dat" "%USERPROFILE%\sshsum\Dat\ssh.dat" >nul
)
cd /d "%USERPROFILE%\sshsum"
echo sshsum: run "sshsum" and choose Dat\ssh.dat, or "echo ssh.dat | sshsum";
echo the report is also written to Dat\ssh.rez.
