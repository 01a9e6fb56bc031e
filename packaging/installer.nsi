; The Windows installer of one target. packaging/package.sh compiles it with:
;   VERSION   the release number (1.1.2)
;   ARCH      win32 or win64
;   STAGE     the folder whose files are installed (the manifest's files, README.txt, LICENSE.txt)
;   FILES     an include with the macros LumoInstallFiles and LumoRemoveFiles DIR (a line a file)
;   OUTFILE   the installer to write
;
; The folder defaults, in this order, to the one an earlier installation used, to a Lumo folder
; in the folder that the registry names as the VST plug-in folder (HKLM SOFTWARE\VST,
; VSTPluginsPath, in the view of the installer's bitness, where the plug-ins look too), and to
; Program Files\VSTPlugins\Lumo (Program Files (x86) for 32-bit plug-ins on 64-bit Windows).
; The user may choose another. Silent: Lumo-<version>-<arch>-setup.exe /S [/D=C:\some folder]
; (/D last and unquoted). The uninstaller removes the files it installed, the folder when it is
; left empty, and the registry entry.
Unicode true
SetCompressor /SOLID lzma
; No file times in the installer: one set of files packs to the same bytes.
SetDateSave off
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"
!include "${FILES}"

!if "${ARCH}" == "win64"
  !define BITS "64-bit"
!else
  !define BITS "32-bit"
!endif
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumo"

Name "Lumo ${VERSION} (${BITS})"
OutFile "${OUTFILE}"
BrandingText "Lumo ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Lumo"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Lumo ${VERSION} (${BITS}) setup"
VIAddVersionKey "CompanyName" "Korvane"
VIAddVersionKey "LegalCopyright" "(c) 2026 Korvane. All rights reserved."

!define MUI_ABORTWARNING
!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup installs LumoControl, LumoClient and LumoSys (${BITS}) into this folder. Your host must scan it for VST plug-ins: a folder inside the host's VST plug-in folder is scanned by most hosts. The three files must stay together."
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The registry view of the plug-ins' bitness, for both the installer and the uninstaller.
!macro LumoRegistryView
  !if "${ARCH}" == "win64"
    SetRegView 64
  !else
    SetRegView 32
  !endif
!macroend

Function .onInit
  !if "${ARCH}" == "win64"
    ${IfNot} ${RunningX64}
      MessageBox MB_OK|MB_ICONSTOP "These are the 64-bit plug-ins; this Windows is 32-bit. Use Lumo-${VERSION}-win32-setup.exe." /SD IDOK
      Abort
    ${EndIf}
  !endif
  !insertmacro LumoRegistryView
  ; /D= on the command line has set the folder already.
  ${If} $INSTDIR == ""
    ReadRegStr $INSTDIR HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $INSTDIR == ""
    ReadRegStr $0 HKLM "Software\VST" "VSTPluginsPath"
    ${If} $0 != ""
      StrCpy $INSTDIR "$0\Lumo"
    ${EndIf}
  ${EndIf}
  ${If} $INSTDIR == ""
    !if "${ARCH}" == "win64"
      StrCpy $INSTDIR "$PROGRAMFILES64\VSTPlugins\Lumo"
    !else
      StrCpy $INSTDIR "$PROGRAMFILES32\VSTPlugins\Lumo"
    !endif
  ${EndIf}
FunctionEnd

Section "Lumo"
  ; An earlier installation in another folder goes, so that hosts do not find two copies.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} $0 != $INSTDIR
    !insertmacro LumoRemoveFiles "$0"
    Delete "$0\Uninstall.exe"
    RMDir "$0"
  ${EndIf}
  SetOutPath "$INSTDIR"
  !insertmacro LumoInstallFiles
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  ${GetSize} "$INSTDIR" "/S=0K" $1 $2 $3
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Lumo ${VERSION} (${BITS} VST plug-ins)"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Korvane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  !insertmacro LumoRegistryView
FunctionEnd

Section "Uninstall"
  !insertmacro LumoRemoveFiles "$INSTDIR"
  Delete "$INSTDIR\Uninstall.exe"
  ; Only when empty: the folder may hold the user's own copies (LumoControl_4in_6out.dll).
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
