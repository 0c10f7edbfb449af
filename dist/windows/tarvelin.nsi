; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer, made on Linux by scripts/build-windows:
;   makensis -DVERSION=x.y.z -DSOURCE=<program folder> -DICON=<.ico> -DFILELIST=<uninstall list>
;            -DOUTFILE=<setup.exe> tarvelin.nsi
; It installs for the current user only, into the user's own programs folder: the program keeps
; config.ini and inbox.tmp beside itself and must be able to write there.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define NAME "Tarvelin"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvelin"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tarvelin"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${NAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1033 "FileDescription" "${NAME} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "Tarvelin developers"
VIAddVersionKey /LANG=1033 "LegalCopyright" "GPL-3.0-or-later"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\tarvelin.exe"
!insertmacro MUI_PAGE_LICENSE "${SOURCE}\LICENSE"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Spanish"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "French"
!insertmacro MUI_LANGUAGE "Italian"

Section "Tarvelin"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${SOURCE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Tarvelin.lnk" "$INSTDIR\tarvelin.exe" "" "$INSTDIR\tarvelin.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Tarvelin developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tarvelin.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Only what the installer put there and what the program itself keeps beside it go: the card
; folder may be anywhere, even inside this folder, so nothing is removed by wildcard.
Section "Uninstall"
  SetShellVarContext current
  ; Before the program goes: it removes the daily task when the task starts this copy (another
  ; copy's stays), and the kept wait it left in the card folder of the account it saved.
  ExecWait '"$INSTDIR\tarvelin.exe" --uninstall'
  !include "${FILELIST}"
  Delete "$INSTDIR\config.ini"
  Delete "$INSTDIR\inbox.tmp"
  Delete "$INSTDIR\tarvelin.lock"
  Delete "$INSTDIR\eqsl-wait.txt"
  ; A newer country file the user put beside the program is the user's, as a card folder is: it
  ; stays, and with it the folder (another program of the shack may read it there too).
  ; A write cut short (a power cut) leaves its temporary under this name.
  Delete "$INSTDIR\.tarvelin-*.part"
  ; The password that "Save my data" left in Credential Manager for this copy's settings.
  System::Call 'advapi32::CredDeleteW(w "Tarvelin/$INSTDIR\config.ini", i 1, i 0) i .r0'
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\Tarvelin.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  RMDir "$INSTDIR"
SectionEnd
