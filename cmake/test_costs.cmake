# The tests that run long, with about how many seconds each takes in the sanitizer build under an emulator
# on two cores: ctest starts the costliest first when it has no times of its own yet (a fresh build
# folder), so that a long test does not start last and leave the other cores idle at the end. Pairs of a
# pattern and a cost; the first pattern that matches holds. A pattern that matches a test's own name
# (suite.test) runs that test alone, in a process of its own; one that matches a group's name (the suite,
# with #1, #2 for its later parts) gives the group its cost. A test or group missing here costs nothing and
# runs in the order it was added.
set(TRELVANE_TEST_COSTS
  "^CameraFly$" 50
  "^CabinetRun$" 40
  "^DemoArchiveBuild$" 25
  "^TrackAttach$" 24
  "^Worlds/TruckDrive$" 24
  "^CabinetMenus$" 24
  "RacestatSweep.*/.ChangedByteQuarter" 20
  "^Racestat$" 17
  "^CabinetArchive$" 15
  "^SkyFrame$" 14
  "LinkbotKilled" 13
  "^LinkbotRace$" 13
  "^LinkbotProcesses$" 12
  "^(Pricing|MenuTree)$" 9
  "^(GlidePixel#1|SysInfo|AuditsTest|Sky|FieldsTest|ClockScreen|MeshDraw|LampTest)$" 6
  "RacestatSweep.*/.CutQuarter" 5
  "^(Directory|WorldFrame|GlideScene|R2check|ForceFeedback)$" 5
)
