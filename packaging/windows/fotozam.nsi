; The Fotozam installer: the program with the laboratory's files into Program Files, a Start menu
; entry and an uninstaller. Built by the `installer` target, which defines VERSION, LISTS (the folder
; of the lists of the gathered program's files), ICON, LICENSE and OUTFILE.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Fotozam"

Name "Fotozam"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Fotozam"
InstallDirRegKey HKLM "Software\Fotozam" "InstallDir"
RequestExecutionLevel admin
BrandingText "Fotozam ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION RunAsCustomer
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
; The folder of the Start menu entry; a silent install, which shows no page, puts the entry at the
; top of the menu, where it always did.
Var StartMenuFolder
!define MUI_STARTMENUPAGE_DEFAULTFOLDER "Fotozam"
!define MUI_STARTMENUPAGE_NODISABLE
!insertmacro MUI_PAGE_STARTMENU Fotozam $StartMenuFolder
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Polish"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_POLISH} "ProductName" "Fotozam"
VIAddVersionKey /LANG=${LANG_POLISH} "FileDescription" "Instalator programu Fotozam"
VIAddVersionKey /LANG=${LANG_POLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_POLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_POLISH} "LegalCopyright" "The Fotozam developers"

; The installer runs with the administrator's rights, which the program must not inherit: the
; desktop's shell, already running as the customer, starts it.
Function RunAsCustomer
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\fotozam.exe"'
FunctionEnd

; Removes the Start menu entry an earlier install made (its path in the registry; before it was kept
; there, the top of the menu), and its folder once empty.
!macro RemoveStartMenuEntry
    ReadRegStr $0 HKLM "Software\Fotozam" "StartMenuEntry"
    ${If} $0 == ""
        StrCpy $0 "$SMPROGRAMS\Fotozam.lnk"
    ${EndIf}
    Delete "$0"
    ${GetParent} "$0" $1
    ${If} $1 != "$SMPROGRAMS"
        RMDir "$1"
    ${EndIf}
!macroend

Section
    SetRegView 64
    SetShellVarContext all
    !include "${LISTS}/install-files.nsh"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\Odinstaluj.exe"
    !insertmacro RemoveStartMenuEntry
    ${If} $StartMenuFolder == ""
        StrCpy $0 "$SMPROGRAMS\Fotozam.lnk"
    ${Else}
        CreateDirectory "$SMPROGRAMS\$StartMenuFolder"
        StrCpy $0 "$SMPROGRAMS\$StartMenuFolder\Fotozam.lnk"
    ${EndIf}
    CreateShortcut "$0" "$INSTDIR\fotozam.exe" "" "$INSTDIR\fotozam.exe" 0 SW_SHOWNORMAL "" "Zamawianie odbitek zdjęć"
    WriteRegStr HKLM "Software\Fotozam" "StartMenuEntry" "$0"
    WriteRegStr HKLM "Software\Fotozam" "InstallDir" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Fotozam"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\fotozam.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Odinstaluj.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Odinstaluj.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what was installed and nothing else: files the program or the customer put in its folder
; stay, and the folder with them.
Section "Uninstall"
    SetRegView 64
    SetShellVarContext all
    !include "${LISTS}/uninstall-files.nsh"
    Delete "$INSTDIR\Odinstaluj.exe"
    RMDir "$INSTDIR"
    !insertmacro RemoveStartMenuEntry
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "Software\Fotozam"
SectionEnd
