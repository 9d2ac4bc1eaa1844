; The Windows setup program.  Built on Linux with makensis by the build's
; dist target, which passes:
;   VERSION  the program's version
;   OUTFILE  the setup program to write
;   STAGE    the folder with ottervane.exe, ottervane-cli.exe, uninstall.exe and
;            the help file ottervane.chm
;   ICON     the program's icon, when the build drew one
;
; It brings no uninstaller of its own: the entry in the list of installed
; programs starts the program's uninstall.exe, which deletes the home
; folder's files and the folder, the Start-menu shortcut of all users, the
; current user's key and the uninstall entry.  So the setup program writes
; only there (and creates the maker's folder and key above them, which stay).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all

!include LogicLib.nsh

!define UNINSTALL_KEY "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Ottervane"
!define HOME_KEY "Software\Fenwright\Ottervane"

Name "Fenwright Ottervane ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Fenwright\Ottervane"
ShowInstDetails nevershow
BrandingText "Fenwright Ottervane ${VERSION}"
!ifdef ICON
  Icon "${ICON}"
!endif

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Ottervane"
VIAddVersionKey /LANG=0 "CompanyName" "Fenwright"
VIAddVersionKey /LANG=0 "FileDescription" "Ottervane Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Fenwright"

Page directory
Page instfiles

Function .onInit
  SetRegView 64
  SetShellVarContext all
  ; The program folder and the machine's uninstall entry need an administrator.
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "admin"
    MessageBox MB_ICONSTOP|MB_OK "Installing Ottervane needs administrator rights." /SD IDOK
    SetErrorLevel 740  ; ERROR_ELEVATION_REQUIRED
    Quit
  ${EndIf}
FunctionEnd

Section "Ottervane"
  SetOutPath "$INSTDIR"
  File "${STAGE}/ottervane.exe"
  File "${STAGE}/ottervane-cli.exe"
  File "${STAGE}/uninstall.exe"
  File "${STAGE}/ottervane.chm"

  ; The shortcut starts the program in its own folder, which holds no
  ; settings file: the window program then keeps it in the user's
  ; %APPDATA%\Fenwright\Ottervane, where the console tool finds it too.
  CreateShortcut "$SMPROGRAMS\Ottervane.lnk" "$INSTDIR\ottervane.exe" "" "$INSTDIR\ottervane.exe" 0

  ; What the program itself writes at every start, written now so that an
  ; uninstall before the first start finds its folder.
  WriteRegStr HKCU "${HOME_KEY}" "HomePath" "$INSTDIR\"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Fenwright Ottervane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Fenwright"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ottervane.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR\"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd
