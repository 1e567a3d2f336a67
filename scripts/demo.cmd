@echo off
rem The main job on Windows, as scripts/demo.sh does it on Linux: calibrate a
rem simulated wall with a visible spread, in virtual time. In a scratch folder
rem (default build\demo-session beside this script's folder, or the empty
rem folder given) it makes a fresh wall, measures it, calibrates it, measures
rem it again, reads the true light with an exact instrument and leaves the
rem report.
rem   demo.cmd [FOLDER]
rem wallctl.exe is the one the variable WALLCTL names, otherwise
rem ..\build\windows\bin\wallctl.exe from this script, otherwise the one on
rem PATH; its DLLs must be beside it. A failed step ends the session with
rem wallctl's exit code.
setlocal EnableExtensions
set "here=%~dp0"
if defined WALLCTL (
  set "wallctl=%WALLCTL%"
) else if exist "%here%..\build\windows\bin\wallctl.exe" (
  set "wallctl=%here%..\build\windows\bin\wallctl.exe"
) else (
  set "wallctl=wallctl.exe"
)

rem The default folder starts afresh each time; a folder given must be empty.
if "%~1"=="" (
  set "session=%here%..\build\demo-session"
  if exist "%here%..\build\demo-session\" rmdir /s /q "%here%..\build\demo-session"
) else (
  set "session=%~f1"
  if exist "%~f1\" (
    dir /b /a "%~f1" | findstr "^" >nul && (
      echo demo.cmd: %~f1 is not empty; give a new or empty folder 1>&2
      exit /b 2
    )
  )
)
if not exist "%session%\" mkdir "%session%"
cd /d "%session%"
if errorlevel 1 exit /b 1

echo Calibrating a simulated wall of 96 cabinets (2,304 modules) in %CD%.
echo Every wait runs on virtual time; each step says how long it takes on hardware, its bus time beside its waits.

call :step "A new wall" "96 cabinets whose modules differ as LEDs from the factory do: luminance, batch and colour spread (seed 1)." ^
  sim reset --cabinets 96 --seed 1
if errorlevel 1 exit /b %errorlevel%
call :step "Connect" "Open the USB-to-I2C bridge and check that the screen answers." ^
  connect
if errorlevel 1 exit /b %errorlevel%
call :step "Measure" "The colorimeter reads every module's white, red, green and blue 16 times and keeps the mean: a reading's noise (0.2 %%%% in Y, 0.0003 in x and y) falls to a quarter." ^
  measure --repeat 16 --output before.csv
if errorlevel 1 exit /b %errorlevel%
rem The calibration's report is kept for its target line as well as shown.
call :step "Calibrate" "Solve every module's gains from before.csv, keep the present gains as a dated backup, write the gain pages that change, read them back, measure again and report." ^
  --yes calibrate --measurements before.csv --report report >calibration.txt
set "failed=%errorlevel%"
type calibration.txt
if not "%failed%"=="0" exit /b %failed%
call :step "Measure again" "The calibrated wall as the instrument sees it, for the record (the mean of 16 readings again)." ^
  measure --repeat 16 --output after.csv
if errorlevel 1 exit /b %errorlevel%
rem The target as the calibration stated it: "target white x X, y Y at L cd/m2 ...".
set "white="
for /f "usebackq tokens=1,2,4,6,8" %%a in ("calibration.txt") do (
  if "%%a %%b"=="target white" if not defined white (
    set "white=%%c%%d"
    set "luminance=%%e"
  )
)
if not defined white (
  echo demo.cmd: the calibration stated no target 1>&2
  exit /b 1
)
call :step "The true light" "What the wall now shows, read by an exact instrument (--noise 0, which only a simulated wall has)." ^
  measure --noise 0 --output true-light.csv
if errorlevel 1 exit /b %errorlevel%
call :step "Its figures" "The true light against the calibration's target: a dry run reports it and writes nothing." ^
  calibrate --dry-run --measurements true-light.csv --white "%white%" --luminance %luminance%
if errorlevel 1 exit /b %errorlevel%

for %%f in (before-calibration-*.txt) do set "backup=%%~ff"
echo.
echo The report: %CD%\report\latest\report.html (figures and heatmaps in one file);
echo heatmaps: %CD%\report\latest\luminance-before.png, luminance-after.png, duv-before.png and duv-after.png; per module: report\latest\modules.csv.
echo Undo (from any folder): "%wallctl%" --fast --wall "%CD%\simulated-wall.txt" restore --from "%backup%"
exit /b 0

rem step TITLE WHAT WALLCTL-ARGUMENTS...: says what the step does, shows the
rem command and runs it on virtual time.
:step
echo.
echo == %~1
echo    %~2
set "title=%~1"
shift
shift
set "arguments="
:gather
if "%~1"=="" goto run
set "arguments=%arguments% %1"
shift
goto gather
:run
echo    $ wallctl%arguments%
"%wallctl%" --fast%arguments%
if errorlevel 1 (
  echo demo.cmd: the step "%title%" failed 1>&2
  exit /b %errorlevel%
)
exit /b 0
