; The Windows installer, built by `make windows` with NSIS: for the user alone (no administrator),
; into the user's own Programs folder, with a Start-menu shortcut that starts the program in its
; folder, an entry in the user's list of installed programs, and an uninstaller that takes away
; everything it put there. /S installs or uninstalls without asking.
; makensis -DVERSION=<x.y.z> -DFILES=<folder of what is installed> -DOUTFILE=<setup.exe>
; A 64-bit installer, as the program is: it runs wherever the program does.
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma
; The files are dated when installed, not when built: the same commit makes the same installer.
SetDateSave off
!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillomarsh"

Name "Quillomarsh"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quillomarsh"
InstallDirRegKey HKCU "Software\Quillomarsh" "InstallDir"
Icon "${FILES}\quillomarsh.ico"
UninstallIcon "${FILES}\quillomarsh.ico"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Quillomarsh"
VIAddVersionKey "FileDescription" "Quillomarsh installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Quillomarsh"

!define MUI_ICON "${FILES}\quillomarsh.ico"
!define MUI_UNICON "${FILES}\quillomarsh.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\quillomarsh.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; What is installed, one line each, so that the uninstaller removes exactly these.
!macro Files Do
  ${Do} "quillomarsh.exe"
  ${Do} "ubo1.jpg"
  ${Do} "ubo2.jpg"
  ${Do} "ubo3.jpg"
  ${Do} "ubo4.jpg"
  ${Do} "README-Windows.txt"
  ${Do} "FONT-LICENSE.txt"
  ${Do} "LICENSE.txt"
  ${Do} "quillomarsh.ico"
!macroend
!define Install "!insertmacro InstallFile"
!macro InstallFile name
  File "${FILES}\${name}"
!macroend
!define Remove "!insertmacro RemoveFile"
!macro RemoveFile name
  Delete "$INSTDIR\${name}"
!macroend

Section
  SetOutPath "$INSTDIR"
  !insertmacro Files "${Install}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  ; The shortcut's working folder is the one SetOutPath left: the program's own.
  CreateShortCut "$SMPROGRAMS\Quillomarsh.lnk" "$INSTDIR\quillomarsh.exe" "" "$INSTDIR\quillomarsh.exe" 0
  WriteRegStr HKCU "Software\Quillomarsh" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quillomarsh"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillomarsh.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Quillomarsh"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" 3000
SectionEnd

Section "Uninstall"
  !insertmacro Files "${Remove}"
  Delete "$INSTDIR\Log.txt"  ; a log that earlier versions made where the shortcut starts it
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Quillomarsh.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Quillomarsh"
SectionEnd
