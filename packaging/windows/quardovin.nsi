; The Windows installer of Quardovin: for the user who runs it, without admin rights, into
; %LOCALAPPDATA%\Programs\Quardovin, with a Start-menu entry and an uninstaller that takes away
; what it put there. /S installs and uninstalls silently. tools/windows/package.sh defines
; VERSION, VERSION4 (four parts), STAGE (the folder of the files), ICON and OUTFILE.
Unicode true
; The default 32-bit stub crashes on wine64; a 64-bit program wants a 64-bit installer anyway.
Target amd64-unicode
SetCompressor /SOLID lzma

!define NAME "Quardovin"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quardovin"

Name "${NAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Quardovin"
Icon "${ICON}"
UninstallIcon "${ICON}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${NAME} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "The Quardovin developers"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 The Quardovin developers, MIT licence"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles
LicenseData "${STAGE}\LICENSE.txt"

; The files of the installed folder, once for both the install and the uninstall.
!macro Files action
  !insertmacro ${action} quardovin.exe
  !insertmacro ${action} carpng.exe
  !insertmacro ${action} README.txt
  !insertmacro ${action} LICENSE.txt
  !insertmacro ${action} THIRD-PARTY.txt
!macroend
!macro Install file
  File "${STAGE}\${file}"
!macroend
!macro Remove file
  Delete "$INSTDIR\${file}"
!macroend

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  !insertmacro Files Install
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; Started from the Start menu the program works on the folder cars of the user's own folder,
  ; as the Linux desktop entry starts it in the home folder; the shortcut's working folder is the
  ; output folder when it is made.
  SetOutPath "$PROFILE"
  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\quardovin.exe" "--from-desktop" \
    "$INSTDIR\quardovin.exe" 0 SW_SHOWNORMAL "" "Draw the two pictures of a car"
  ; Apps & features lists it, for this user only, with its uninstaller.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quardovin.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Quardovin developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the install put there: a folder the user chose may hold other files (car folders
; among them), so it goes only when it is left empty.
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${NAME}.lnk"
  !insertmacro Files Remove
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
