; The Windows installer of Quardovin: for the user who runs it, without admin rights, into
; %LOCALAPPDATA%\Programs\Quardovin or the folder chosen (remembered for the next install, which
; goes over it), with a Start-menu entry and an uninstaller that takes away what it put there.
; It never installs or uninstalls over a running Quardovin: it asks to close it first, or, silent
; (/S), ends with exit code 2 and a line on standard error (the uninstaller's copy of itself, which
; it goes on from, ends so; run in place, _?=FOLDER, the uninstaller itself). tools/windows/package.sh defines
; VERSION, VERSION4 (four parts), STAGE (the folder of the files), ICON and OUTFILE.
Unicode true
; The default 32-bit stub crashes on wine64; a 64-bit program wants a 64-bit installer anyway.
Target amd64-unicode
SetCompressor /SOLID lzma
; Crisp at any scale, on every monitor.
ManifestDPIAware true
ManifestDPIAwareness "PerMonitorV2,System"
ManifestLongPathAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define NAME "Quardovin"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quardovin"
!define HOMEPAGE "https://github.com/quardovin/quardovin"
; The process's standard error handle, as GetStdHandle names it.
!define STD_ERROR_HANDLE -12

Name "${NAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Quardovin"
; An upgrade goes where the last install went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show
BrandingText "Quardovin ${VERSION}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${NAME} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "The Quardovin developers"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 The Quardovin developers, MIT licence"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
; The licence is shown for information: the MIT licence asks nothing of a user.
!define MUI_LICENSEPAGE_TEXT_TOP "Quardovin is free software under the MIT licence:"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "You may use, copy and share it as the licence says; nothing here needs your agreement."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_PAGE_HEADER_TEXT "Licence"
!define MUI_PAGE_HEADER_SUBTEXT "For your information: the terms Quardovin comes under."
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Run Quardovin"
!define MUI_FINISHPAGE_RUN_FUNCTION RunQuardovin
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show how to use it (README.txt)"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The files of the installed folder, once for both the install and the uninstall.
!macro Files action
  !insertmacro ${action} quardovin.exe
  !insertmacro ${action} quardovin.com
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

; A line on standard error for a silent run (the caller's console, when it has no standard
; error of its own), and exit code 2: the work was not done.
!macro FailSilently un end
Function ${un}FailSilently
  Exch $0
  Push $1
  Push $2
  System::Call 'kernel32::GetStdHandle(i ${STD_ERROR_HANDLE}) p.r1'
  ${If} $1 P= 0
    System::Call 'kernel32::AttachConsole(i -1)'
    System::Call 'kernel32::GetStdHandle(i ${STD_ERROR_HANDLE}) p.r1'
  ${EndIf}
  StrCpy $0 "$0$\r$\n"
  StrLen $2 $0
  System::Call 'kernel32::WriteFile(p r1, m r0, i r2, *i .r2, p 0)'
  Pop $2
  Pop $1
  Pop $0
  SetErrorLevel 2
  ${end}
FunctionEnd
!macroend
; The install ends from its section; the uninstall from its start, before the copy of itself it
; goes on from, whose exit code nobody waits for.
!insertmacro FailSilently "" Quit
!insertmacro FailSilently "un." Abort

; Whether a program of the installed folder runs: Windows lets nobody open a running program for
; writing. Sets $1 to "running" when it does.
!macro CheckRunning file
  ${If} ${FileExists} "$INSTDIR\${file}"
    ClearErrors
    FileOpen $0 "$INSTDIR\${file}" a
    ${If} ${Errors}
      StrCpy $1 "running"
    ${Else}
      FileClose $0
    ${EndIf}
  ${EndIf}
!macroend

; Waits until no program of the installed folder runs: Windows lets nobody write over or remove
; a program while it runs, and a half-replaced folder would be reported as installed. Asks the
; user to close it (Retry) or gives up (Cancel); silent, gives up at once.
!macro WaitUntilClosed un what
Function ${un}WaitUntilClosed
  Push $0
  Push $1
  retry:
  StrCpy $1 ""
  !insertmacro CheckRunning quardovin.exe
  !insertmacro CheckRunning quardovin.com
  !insertmacro CheckRunning carpng.exe
  ${If} $1 != ""
    ${If} ${Silent}
      Push "Quardovin is running from $INSTDIR: close it, then ${what} again."
      Call ${un}FailSilently
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "Quardovin is running from $INSTDIR.$\r$\n$\r$\nClose its window (in the editor that saves the car), then choose Retry." \
      /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Quit
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro WaitUntilClosed "" "install"
!insertmacro WaitUntilClosed "un." "uninstall"

Function RunQuardovin
  ; As the Start-menu entry starts it: on the user's own folder.
  SetOutPath "$PROFILE"
  Exec '"$INSTDIR\quardovin.exe" --from-desktop'
FunctionEnd

Section
  SetShellVarContext current
  Call WaitUntilClosed
  SetOutPath "$INSTDIR"
  ClearErrors
  !insertmacro Files Install
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} ${Errors}
    ${If} ${Silent}
      Push "Quardovin could not be installed in full into $INSTDIR."
      Call FailSilently
    ${EndIf}
    Abort "Quardovin could not be installed in full into $INSTDIR."
  ${EndIf}
  ; Started from the Start menu the program works on the folder cars of the user's own folder,
  ; as the Linux desktop entry starts it in the home folder; the shortcut's working folder is the
  ; output folder when it is made.
  SetOutPath "$PROFILE"
  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\quardovin.exe" "--from-desktop" \
    "$INSTDIR\quardovin.exe" 0 SW_SHOWNORMAL "" "Draw the two pictures of a car"
  ; Apps & features lists it, for this user only, with its size, a link and its uninstaller.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quardovin.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Quardovin developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Readme" "$INSTDIR\README.txt"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  Call un.WaitUntilClosed
FunctionEnd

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
