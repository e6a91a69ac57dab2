# The tests that run long, with about how many seconds each takes in the sanitizer build under an emulator
# on two cores: ctest starts the costliest first when it has no times of its own yet (a fresh build
# folder), so that a long test does not start last and leave the other cores idle at the end. A test
# missing here costs nothing, and runs in the order it was added. Pairs of a pattern over the test's name
# and its cost; the first pattern that matches holds.
set(TRELVANE_TEST_COSTS
  "^CameraFly$" 50
  "^CabinetRun$" 42
  "^CabinetMenus$" 26
  "RacestatSweep.*/.ChangedByteQuarter" 23
  "^Racestat$" 15
  "^LinkbotProcesses$" 13
  "LinkbotKilled" 12
  "^DemoArchiveBuild$" 12
  "^SkyFrame$" 11
  "^LinkbotRace$" 11
  "^CabinetArchive$" 10
  "^TrackAttach$" 9
  "^Pricing$" 9
  "^MenuTree$" 7
  "^ClockScreen$" 6
  "RacestatSweep.*/.CutQuarter" 4
  "^(AuditsTest|GlidePixel#1|WorldFrame|FieldsTest|MeshDraw|SysInfo|LampTest|ForceFeedback|Sky)$" 5
)
