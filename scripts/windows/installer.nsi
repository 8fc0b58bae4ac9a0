; The installer of the Windows build (scripts/build-windows.sh runs makensis):
;   makensis -DVERSION=1.0.0.1 -DSOURCE=<portable folder> -DOUTFILE=<setup.exe> -DICON=<tellmo.ico>
;            -DREMOVE=<uninstall list> installer.nsi
; The uninstall list holds a Delete line for each installed file and an RMDir
; line for each folder, deepest first, so that removal takes the program's
; own files and never a folder the user chose that held other things too.
; The program goes to Program Files, a Start-menu entry and an uninstaller
; with it. What the program keeps (settings, logs, its database) lives under
; each user's %LOCALAPPDATA%, apart from the program, and stays when the
; program is removed; the uninstaller only takes away the start at log-in.
Unicode true
; A 64-bit installer for the 64-bit program (it also runs under Wine
; without 32-bit support).
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"
!include "x64.nsh"

!define TITLE "Tellmo Vuzoruzize"
!define COMPANY "Vantor AB"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${TITLE}"

Name "${TITLE}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${TITLE}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
BrandingText "${TITLE} ${VERSION}"
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1053 "ProductName" "${TITLE}"
VIAddVersionKey /LANG=1053 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=1053 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1053 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1053 "FileDescription" "Installationsprogram för ${TITLE}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\tellmo.exe"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Swedish"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${TITLE} kräver 64-bitars Windows."
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Program"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${SOURCE}\*.*"
  WriteUninstaller "$INSTDIR\Avinstallera.exe"
  CreateShortCut "$SMPROGRAMS\${TITLE}.lnk" "$INSTDIR\tellmo.exe" "" "$INSTDIR\tellmo.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${TITLE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tellmo.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Avinstallera.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  ; A running copy holds its files: ask it to end first.
  nsExec::Exec 'taskkill /IM tellmo.exe'
  Sleep 1000
  Delete "$SMPROGRAMS\${TITLE}.lnk"
  ; The start at log-in of the user who removes the program.
  DeleteRegValue HKCU "Software\Microsoft\Windows\CurrentVersion\Run" "${TITLE}"
  DeleteRegValue HKCU "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run" "${TITLE}"
  Delete "$INSTDIR\Avinstallera.exe"
  !include "${REMOVE}"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
