; The Windows installer: Coilrun and Coilwork for the player who runs it, no administrator needed, laid out as the
; zip is. Built by MakeInstaller.cmake, which defines:
;   VERSION (1.2), VERSION4 (1.2.0.0), TARGET (makensis's: x86-unicode for players, which runs on every Windows),
;   STAGE64 and STAGE32 (the unpacked zips' Coilrun folders), LEVELS (an include with the shipped levels), ICON,
;   OUTFILE.
Unicode true
Target ${TARGET}
SetCompressor /SOLID lzma
; Files get the time they are installed, not the build's: the installer holds no time of its own.
SetDateSave off

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Coilrun"
!define PUBLISHER "Coilrun developers"

Name "Coilrun"
OutFile "${OUTFILE}"
; For one player: their own folder, Start menu and registry, so Windows asks for no administrator.
RequestExecutionLevel user
; The player's own programs folder: Levels\ beside bin\ stays writable, which the editor saves into.
InstallDir "$LOCALAPPDATA\Programs\Coilrun"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ManifestDPIAware true
BrandingText "Coilrun ${VERSION}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "Coilrun"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Coilrun ${VERSION} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "MIT licence"

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh
!include "${LEVELS}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\bin\Coilrun.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Coilrun"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Pushes 1 when the files at the two paths on the stack hold the same bytes, 0 when they differ or either can't be
; read. Levels are 1600 bytes: a byte at a time is quick enough.
!macro DefineSameBytes UN
Function ${UN}SameBytes
  Exch $0
  Exch
  Exch $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  StrCpy $6 0
  ClearErrors
  FileOpen $2 $0 r
  ${IfNot} ${Errors}
    FileOpen $3 $1 r
    ${IfNot} ${Errors}
      ${Do}
        ClearErrors
        FileReadByte $2 $4
        ${If} ${Errors}
          ClearErrors
          FileReadByte $3 $5
          ${IfThen} ${Errors} ${|} StrCpy $6 1 ${|}
          ${Break}
        ${EndIf}
        FileReadByte $3 $5
        ${IfThen} ${Errors} ${|} ${Break} ${|}
        ${IfThen} $4 != $5 ${|} ${Break} ${|}
      ${Loop}
      FileClose $3
    ${EndIf}
    FileClose $2
  ${EndIf}
  StrCpy $0 $6
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend

; Shipped\ holds each level as the last install shipped it. A level in Levels\ that still matches it goes; one the
; player changed stays, as does every level of their own, which Shipped\ does not name.
!macro DefineRemoveUnchangedShipped UN
Function ${UN}RemoveUnchangedShipped
  Push $0
  Push $1
  Push $2
  FindFirst $0 $1 "$INSTDIR\Shipped\*.dat"
  ${DoWhile} $1 != ""
    Push "$INSTDIR\Shipped\$1"
    Push "$INSTDIR\Levels\$1"
    Call ${UN}SameBytes
    Pop $2
    ${IfThen} $2 == 1 ${|} Delete "$INSTDIR\Levels\$1" ${|}
    Delete "$INSTDIR\Shipped\$1"
    FindNext $0 $1
  ${Loop}
  FindClose $0
  RMDir "$INSTDIR\Shipped"
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend

!insertmacro DefineSameBytes ""
!insertmacro DefineSameBytes "un."
!insertmacro DefineRemoveUnchangedShipped ""
!insertmacro DefineRemoveUnchangedShipped "un."

; A shipped level goes into Levels\ unless the player has a file of that name there, and into Shipped\ always.
!macro PlaceLevel FILE
  SetOutPath "$INSTDIR\Levels"
  SetOverwrite off
  File "${STAGE64}\Levels\${FILE}"
  SetOverwrite on
  SetOutPath "$INSTDIR\Shipped"
  File "${STAGE64}\Levels\${FILE}"
!macroend

Section "Coilrun"
  SetShellVarContext current
  SetOutPath "$INSTDIR\bin"
!if ${NSIS_PTR_SIZE} > 4
  ; Built as a 64-bit program, it runs on 64-bit Windows only.
  File "${STAGE64}\bin\Coilrun.exe"
  File "${STAGE64}\bin\Coilwork.exe"
!else
  ${If} ${RunningX64}
    File "${STAGE64}\bin\Coilrun.exe"
    File "${STAGE64}\bin\Coilwork.exe"
  ${Else}
    File "${STAGE32}\bin\Coilrun.exe"
    File "${STAGE32}\bin\Coilwork.exe"
  ${EndIf}
!endif
  SetOutPath "$INSTDIR"
  File "${STAGE64}\README.txt"

  ; Over an older version: its unchanged levels make way for this one's, the player's stay.
  Call RemoveUnchangedShipped
  !insertmacro CoilShippedLevels PlaceLevel

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  ; The shortcuts start in the install folder, as a player starting bin\Coilrun.exe from it would.
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\Coilrun.lnk" "$INSTDIR\bin\Coilrun.exe" "" "$INSTDIR\bin\Coilrun.exe" 0
  CreateShortCut "$SMPROGRAMS\Coilwork.lnk" "$INSTDIR\bin\Coilwork.exe" "" "$INSTDIR\bin\Coilwork.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Coilrun"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\Coilrun.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Removes what the installer put there; the player's levels, and the shipped ones they changed, stay in Levels\.
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Coilrun.lnk"
  Delete "$SMPROGRAMS\Coilwork.lnk"
  Delete "$INSTDIR\bin\Coilrun.exe"
  Delete "$INSTDIR\bin\Coilwork.exe"
  RMDir "$INSTDIR\bin"
  Delete "$INSTDIR\README.txt"
  Call un.RemoveUnchangedShipped
  RMDir "$INSTDIR\Levels"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
