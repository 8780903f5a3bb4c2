@ECHO OFF
REM Renders one frame of a POV-Ray scene for a line of a Framewright batch,
REM so that one scene serves any range of frames:
REM
REM   CALL FRAME.BAT SCENE [POV-RAY-OPTION ...] NAME
REM
REM NAME is what the batch line ends with, the trace file's four-character
REM prefix and the frame number (SPIN0007, SPIN-003).  POV-Ray renders
REM SCENE with the clock at the frame number into NAME.png, with no preview
REM window; the options come after, so they can change that.  POVRAY names
REM the tracer (pvengine64 /EXIT unless set).
SETLOCAL
IF "%~2"=="" GOTO USAGE
SET SCENE=%~1
SET OPTIONS=
:OPTION
SHIFT
IF "%~2"=="" GOTO NAME
SET OPTIONS=%OPTIONS% %1
GOTO OPTION
:NAME
SET NAME=%~1
REM Padded first: a name shorter than the prefix is no frame, and no cmd
REM should read past its end.
SET FRAME=%NAME%####
SET FRAME=%FRAME:~4%
SET FRAME=%FRAME:#=%
IF "%FRAME%"=="" GOTO NONUMBER
IF NOT DEFINED POVRAY SET POVRAY=pvengine64 /EXIT
%POVRAY% -D +FN +I%SCENE% +O%NAME%.png +K%FRAME%%OPTIONS%
IF ERRORLEVEL 1 GOTO FAILED
GOTO :EOF
:FAILED
SET STATUS=%ERRORLEVEL%
>&2 ECHO FRAME.BAT: frame %NAME% failed: POV-Ray ended with status %STATUS%
EXIT /B %STATUS%
:NONUMBER
>&2 ECHO FRAME.BAT: %NAME%: no frame number after a four-character prefix
EXIT /B 2
:USAGE
>&2 ECHO usage: CALL FRAME.BAT SCENE [POV-RAY-OPTION ...] NAME
EXIT /B 2
