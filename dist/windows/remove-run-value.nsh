; Part of the uninstaller: removes the program's start at log-on, the "VazuDozavere" value of
; the machine-wide Run key, when it names the program of this installation (quoted, as the
; program writes it). A value naming another copy of the program is left alone. The 64-bit
; program writes the 64-bit view of the registry: asked for by name, whatever this uninstaller
; is built as.
SetRegView 64
ClearErrors
ReadRegStr $0 HKLM "SOFTWARE\Microsoft\Windows\CurrentVersion\Run" "VazuDozavere"
IfErrors veltrano_run_value_done
StrCmp $0 '"$INSTDIR\veltrano.exe"' 0 veltrano_run_value_done
DeleteRegValue HKLM "SOFTWARE\Microsoft\Windows\CurrentVersion\Run" "VazuDozavere"
veltrano_run_value_done:
SetRegView default
