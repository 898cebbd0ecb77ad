; The Torvik camera kit's installer.
;
; makensis -DKV_DIST=<dist folder> -DKV_PREPKIT=<Prepkit.dll> -DKV_OUTFILE=<KvSetup.exe>
;          -DKV_VERSION=1.4.7.0 -DKV_VERSION_TEXT=1.04.07 [-DKV_AMD64] KvSetup.nsi
;
; Installers are 32-bit programs and call the 32-bit Prepkit.dll. KV_AMD64 builds the same
; script as a 64-bit installer around a 64-bit build of Prepkit, for machines that run no 32-bit
; programs (the kit's own tests).
;
; Command line: /S silent, /D=FOLDER install folder (last), /FIREWALL authorizes the kit's
; programs in the Windows firewall (also a component on the components page).

Unicode true
!ifdef KV_AMD64
Target amd64-unicode
!endif

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "StrFunc.nsh"
${StrStr}
${UnStrRep}

!define KV_PRODUCT "Torvik Camera Kit"
!define KV_REGKEY "Software\Torvik\CameraKit"
!define KV_UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TorvikCameraKit"
!define KV_ENVKEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Name "${KV_PRODUCT} ${KV_VERSION}"
OutFile "${KV_OUTFILE}"
InstallDir "$PROGRAMFILES64\Torvik\Camera Kit"
InstallDirRegKey HKLM "${KV_REGKEY}" "InstallDir"
RequestExecutionLevel admin
ShowInstDetails show
VIProductVersion "${KV_VERSION}"
VIAddVersionKey "ProductName" "${KV_PRODUCT}"
VIAddVersionKey "CompanyName" "Torvik Imaging"
VIAddVersionKey "FileDescription" "${KV_PRODUCT} setup"
VIAddVersionKey "FileVersion" "${KV_VERSION}"
VIAddVersionKey "ProductVersion" "${KV_VERSION}"
VIAddVersionKey "LegalCopyright" "Torvik Imaging"

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TITLE "${KV_PRODUCT} ${KV_VERSION}"
!define MUI_WELCOMEPAGE_TEXT "This installs the software kit for Torvik high-speed Camera Link cameras:$\r$\n$\r$\n\
  - Kvcore.dll, the camera driver, with its header, import libraries and CMake package$\r$\n\
  - Serilist, the list of installed Camera Link serial DLLs$\r$\n\
  - kvtool, the command-line tool, and the simulated camera$\r$\n\
  - the calibration files of your cameras, when they come with this setup$\r$\n$\r$\n\
  Click Next to continue."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var CalibrationSource ; folder of the calibration files beside the installer
Var CalibrationTarget ; calibration folder of the driver
Var CommonFolder      ; the folder above it, published as ZORCOMMON

; Prepkit's exports use the standard 32-bit Windows calling convention and ANSI texts ("m").
!macro Prepkit FUNCTION SIGNATURE
  System::Call '$PLUGINSDIR\Prepkit.dll::${FUNCTION}${SIGNATURE}'
!macroend


Section "Camera driver and tools (required)" SecKit
  SectionIn RO
  SetOutPath "$INSTDIR\bin"
  File "${KV_DIST}\x64\Kvcore.dll"
  File "${KV_DIST}\x64\Serilist.exe"
  File "${KV_DIST}\x64\kvtool.exe"
  File "${KV_DIST}\x64\kvdemo.exe"
  File "${KV_DIST}\x64\clsersim.dll"
  ; The CLProtocol library, in a folder of its own: GenICam runtimes load every library of the
  ; folder they are pointed at (docs/genicam.md).
  SetOutPath "$INSTDIR\bin\genicam"
  File "${KV_DIST}\x64\genicam\TorvikCLProtocol.dll"
  SetOutPath "$INSTDIR\include"
  File "${KV_DIST}\include\Kvcore.h"
  File "${KV_DIST}\include\KvCLProtocol.h"
  SetOutPath "$INSTDIR\lib"
  File "${KV_DIST}\x64\libKvcore.dll.a"
  File "${KV_DIST}\x64\Kvcore.lib"
  File "${KV_DIST}\x64\Kvcore.def"
  SetOutPath "$INSTDIR\lib\cmake\Kvcore"
  File "${KV_DIST}\lib\cmake\Kvcore\*.cmake"
  SetOutPath "$INSTDIR\examples"
  File /r "${KV_DIST}\examples\*.*"
  SetOutPath "$INSTDIR\docs"
  File /nonfatal /r "${KV_DIST}\docs\*.*"
  ; The .NET assembly, its documentation and its NuGet package (docs/dotnet.md).
  SetOutPath "$INSTDIR\dotnet"
  File "${KV_DIST}\dotnet\*.*"
  ; The MATLAB package and its MEX gateway's source (built with mex against lib\Kvcore.lib).
  SetOutPath "$INSTDIR\matlab"
  File "${KV_DIST}\matlab\kvcore_mex.c"
  SetOutPath "$INSTDIR\matlab\+kvcore"
  File "${KV_DIST}\matlab\+kvcore\*.m"

  CreateDirectory "$SMPROGRAMS\${KV_PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${KV_PRODUCT}\Serilist.lnk" "$INSTDIR\bin\Serilist.exe"
  CreateShortcut "$SMPROGRAMS\${KV_PRODUCT}\Uninstall.lnk" "$INSTDIR\Uninstall.exe"

  ; The kit's programs on the machine Path; an entry that pointed below %ZORCOMMON% goes. What
  ; the change adds is remembered, so that the uninstaller gives back the Path it found.
  ReadRegStr $1 HKLM "${KV_ENVKEY}" "Path"
  ${StrStr} $2 $1 "$INSTDIR\bin"
  StrCpy $3 $1 1 -1
  !insertmacro Prepkit UpdateEnvPath '(m "$INSTDIR\bin", m "bin", i 0) i .r0'
  DetailPrint "Path entry $INSTDIR\bin: $0"
  ${If} $2 == ""
    WriteRegDWORD HKLM "${KV_REGKEY}" "PathEntryAdded" 1
    ${If} $1 != ""
    ${AndIf} $3 != ";"
      WriteRegDWORD HKLM "${KV_REGKEY}" "PathSeparatorAdded" 1
    ${EndIf}
  ${EndIf}

  WriteRegStr HKLM "${KV_REGKEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${KV_REGKEY}" "Version" "${KV_VERSION}"
  WriteRegStr HKLM "${KV_REGKEY}" "VersionText" "${KV_VERSION_TEXT}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${KV_UNINSTKEY}" "DisplayName" "${KV_PRODUCT}"
  WriteRegStr HKLM "${KV_UNINSTKEY}" "DisplayVersion" "${KV_VERSION}"
  WriteRegStr HKLM "${KV_UNINSTKEY}" "Publisher" "Torvik Imaging"
  WriteRegStr HKLM "${KV_UNINSTKEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
SectionEnd

Section "Calibration files" SecCalibration
  SectionIn RO
  ; The calibration files travel in a "CameraFiles" folder beside the installer.
  !insertmacro Prepkit GetCameraFilesSrc '(m "$EXEPATH", m .r1, m .r2, i ${NSIS_MAX_STRLEN}) i .r0'
  StrCpy $CalibrationSource $1

  ; The driver reads them from the folder the registry names, else from
  ; <common documents>\ZOR\CameraFiles, which ZORCOMMON then points above.
  !insertmacro Prepkit GetCameraFilesDst '(m .r3, i ${NSIS_MAX_STRLEN}) i .r4'
  ${If} $4 == 1
  ${AndIf} $3 != ""
    StrCpy $CalibrationTarget $3
    ${GetParent} $CalibrationTarget $CommonFolder
  ${Else}
    !insertmacro Prepkit GetEnvAppDataPath '(m .r5, i ${NSIS_MAX_STRLEN}) i .r6'
    ${If} $6 != 1
      StrCpy $5 "$COMMONFILES\Torvik"
    ${EndIf}
    StrCpy $CommonFolder "$5\ZOR"
    StrCpy $CalibrationTarget "$CommonFolder\CameraFiles"
  ${EndIf}
  CreateDirectory "$CalibrationTarget"
  !insertmacro Prepkit UpdateEnvValue '(m "$CommonFolder", i 0) i .r7'
  DetailPrint "ZORCOMMON = $CommonFolder ($7)"

  ${If} $0 == 1
    DetailPrint "Calibration files from $CalibrationSource to $CalibrationTarget"
    CopyFiles /SILENT "$CalibrationSource\*.dat" "$CalibrationTarget"
  ${Else}
    DetailPrint "No calibration files beside the installer ($CalibrationSource)"
  ${EndIf}

  !insertmacro Prepkit GetWrongCalibFileNo '() i .r8'
  ${If} $8 > 0
    MessageBox MB_OK|MB_ICONEXCLAMATION "$8 calibration file(s) lie in folders of earlier installations (the system folder or Common Files\ZOR\CameraFiles). The driver reads only $CalibrationTarget: move them there." /SD IDOK
    DetailPrint "$8 calibration file(s) in old places"
  ${EndIf}
SectionEnd

Section /o "Authorize the kit's programs in the Windows firewall" SecFirewall
  !insertmacro Prepkit FirewallAddApplication '(m "$INSTDIR\bin\kvtool.exe", m "Torvik kvtool") i .r0'
  DetailPrint "Firewall, kvtool: $0"
  !insertmacro Prepkit FirewallAddApplication '(m "$INSTDIR\bin\kvdemo.exe", m "Torvik camera demo") i .r0'
  DetailPrint "Firewall, kvdemo: $0"
SectionEnd

Section "-Integrations"
  ; Other software that works with the cameras: tell the user where the kit fits in.
  !insertmacro Prepkit IsMatlabInstalled '(*i .r1, m .r2, i ${NSIS_MAX_STRLEN}) i .r0'
  ${If} $0 == 1
    DetailPrint "MATLAB found in $2: load $INSTDIR\bin\Kvcore.dll with loadlibrary and $INSTDIR\include\Kvcore.h"
  ${EndIf}
  !insertmacro Prepkit IsLabVIEWInstalled '(i 0, *i .r1, m .r2, i ${NSIS_MAX_STRLEN}) i .r0'
  ${If} $0 == 1
    DetailPrint "LabVIEW found in $2: call Kvcore.dll through a Call Library Function node"
  ${EndIf}
  !insertmacro Prepkit IsNIIMAQInstalled '(m .r2, i ${NSIS_MAX_STRLEN}) i .r0'
  ${If} $0 == 1
    DetailPrint "NI-IMAQ found in $2: grab frames with it and correct them with Kvcore"
  ${EndIf}
  !insertmacro Prepkit IsSaperaInstalled '(m .r2, i ${NSIS_MAX_STRLEN}) i .r0'
  ${If} $0 == 1
    DetailPrint "Sapera found in $2"
  ${EndIf}
  !insertmacro Prepkit IsBitflowInstalled '(m .r2, i ${NSIS_MAX_STRLEN}) i .r0'
  ${If} $0 == 1
    DetailPrint "BitFlow found in $2"
  ${EndIf}
SectionEnd

; Section indexes are known from here on.
Function .onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  InitPluginsDir
  File "/oname=$PLUGINSDIR\Prepkit.dll" "${KV_PREPKIT}"
  ${GetOptions} $CMDLINE "/FIREWALL" $0
  ${IfNot} ${Errors}
    SectionGetFlags ${SecFirewall} $1
    IntOp $1 $1 | ${SF_SELECTED}
    SectionSetFlags ${SecFirewall} $1
  ${EndIf}

  ; Upgrade check: a newer kit already installed is not replaced silently by an older one.
  ReadRegStr $0 HKLM "${KV_REGKEY}" "VersionText"
  ${If} $0 != ""
    !insertmacro Prepkit IsVersionOK '(m "${KV_VERSION_TEXT}", m r0, i 0) i .r1'
    ${If} $1 == 0
      MessageBox MB_YESNO|MB_ICONQUESTION "A newer version ($0) of the kit is installed. Replace it with ${KV_VERSION_TEXT}?" /SD IDNO IDYES +2
      Abort
    ${EndIf}
  ${EndIf}
FunctionEnd

LangString DESC_SecKit ${LANG_ENGLISH} "Kvcore.dll, its header and libraries, Serilist, kvtool, the demo, the examples and the docs."
LangString DESC_SecCalibration ${LANG_ENGLISH} "The calibration files in the CameraFiles folder beside this setup."
LangString DESC_SecFirewall ${LANG_ENGLISH} "Lets kvtool and the demo through the Windows firewall."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecKit} $(DESC_SecKit)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecCalibration} $(DESC_SecCalibration)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecFirewall} $(DESC_SecFirewall)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function un.onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; Take the kit's entry out of the machine Path again, if the installer put it there, with the
  ; ";" that ends it and the one it added before it.
  ReadRegDWORD $2 HKLM "${KV_REGKEY}" "PathEntryAdded"
  ReadRegDWORD $3 HKLM "${KV_REGKEY}" "PathSeparatorAdded"
  ${If} $2 == 1
    ReadRegStr $0 HKLM "${KV_ENVKEY}" "Path"
    StrLen $4 ";$INSTDIR\bin;"
    StrCpy $5 $0 "" -$4
    ${If} $3 == 1
    ${AndIf} $5 == ";$INSTDIR\bin;"
      StrCpy $1 $0 -$4
    ${Else}
      ${UnStrRep} $1 $0 "$INSTDIR\bin;" ""
    ${EndIf}
    ${If} $1 != $0
      WriteRegExpandStr HKLM "${KV_ENVKEY}" "Path" $1
    ${EndIf}
  ${EndIf}

  Delete "$SMPROGRAMS\${KV_PRODUCT}\Serilist.lnk"
  Delete "$SMPROGRAMS\${KV_PRODUCT}\Uninstall.lnk"
  RMDir "$SMPROGRAMS\${KV_PRODUCT}"
  RMDir /r "$INSTDIR\bin"
  RMDir /r "$INSTDIR\include"
  RMDir /r "$INSTDIR\lib"
  RMDir /r "$INSTDIR\examples"
  RMDir /r "$INSTDIR\docs"
  RMDir /r "$INSTDIR\dotnet"
  RMDir /r "$INSTDIR\matlab"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  ; The calibration files and ZORCOMMON stay: they belong to the cameras, not to this version.
  DeleteRegKey HKLM "${KV_REGKEY}"
  DeleteRegKey HKLM "${KV_UNINSTKEY}"
SectionEnd
