; The Windows installer: its licence on a page of its own, then the program
; under Program Files with its licence and the third-party notices beside it,
; a Start-menu shortcut, an entry in Explorer's "Send to" menu, and an
; uninstaller listed among the installed programs.
;   makensis -DVERSION=x.y.z -DPROGRAM=path\replace-content.exe -DICON=path.ico
;            -DLICENSE=path\LICENSE.txt -DLICENSE_PAGE=path\license-page.txt
;            -DNOTICES=path\THIRD-PARTY-NOTICES.txt
;            -DOUTFILE=path\replace-content-setup.exe installer.nsi
; Silent use: setup.exe /S, then uninstall.exe /S.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!ifndef VERSION | PROGRAM | ICON | LICENSE | LICENSE_PAGE | NOTICES | OUTFILE
  !error "VERSION, PROGRAM, ICON, LICENSE, LICENSE_PAGE, NOTICES and OUTFILE must be defined"
!endif

!define TITLE "取代檔案中的內容"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\replace-content"

Name "${TITLE}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\replace-content"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION startInDocuments
; The licence's paragraphs each on one line, which the page wraps at its width.
!insertmacro MUI_PAGE_LICENSE "${LICENSE_PAGE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "TradChinese"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_TRADCHINESE} "ProductName" "${TITLE}"
VIAddVersionKey /LANG=${LANG_TRADCHINESE} "FileDescription" "${TITLE} 安裝程式"
VIAddVersionKey /LANG=${LANG_TRADCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_TRADCHINESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_TRADCHINESE} "LegalCopyright" "Copyright (c) 2026 replace-content@example.org, MIT License"

; The registry's 64-bit view and the shortcut for every user, like the folder.
Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  File "/oname=replace-content.exe" "${PROGRAM}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  File "/oname=THIRD-PARTY-NOTICES.txt" "${NOTICES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; A shortcut starts in $OUTDIR. Each user's own Documents, not the program's
  ; folder: the chooser opens there and a typed relative name is found there.
  ; Windows expands the variable when the shortcut starts the program.
  StrCpy $OUTDIR "%USERPROFILE%\Documents"
  CreateShortcut "$SMPROGRAMS\${TITLE}.lnk" "$INSTDIR\replace-content.exe"
  ; Explorer's "Send to" hands the selected files to the program as arguments.
  ; Windows has no "Send to" folder for all users: the installing user's.
  CreateShortcut "$SENDTO\${TITLE}.lnk" "$INSTDIR\replace-content.exe"
  SetOutPath "$INSTDIR"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${TITLE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\replace-content.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The last page starts the program as the Start menu does: in the user's Documents.
Function startInDocuments
  ExpandEnvStrings $0 "%USERPROFILE%\Documents"
  SetOutPath $0
  Exec '"$INSTDIR\replace-content.exe"'
FunctionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${TITLE}.lnk"
  Delete "$SENDTO\${TITLE}.lnk"
  Delete "$INSTDIR\replace-content.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
