# The tests that run long, with about how many seconds each takes in the sanitizer build (their order is what
# counts): ctest starts the costliest first when it has no times of its own yet (a fresh build folder), so that a long test does not start last and leave the other cores idle at the end. Pairs of a
# pattern and a cost; the first pattern that matches holds. A pattern that matches a test's own name
# (suite.test) runs that test alone, in a process of its own; one that matches a group's name (the suite,
# with #1, #2 for its later parts) gives the group its cost. A test or group missing here costs nothing and
# runs in the order it was added. The lookup at the end reads these tables for the test groups' script
# (cmake/test_groups.cmake) and for the whole-program tests (cmake/trelvane.cmake).
set(TRELVANE_TEST_COSTS
  "^gamecore_unit_whole" 250
  "^(vornt|menus|console)_unit_whole" 120
  "_unit_whole" 40
  "^CabinetTestSwitch[.]" 1200
  # Linked cabinets race in real time, about four minutes each on little processor: first, side by side.
  "^CabinetLinked[.]" 1000
  "^RaceRun$" 700
  "^CabinetCycle$" 600
  "^CameraFly$" 55
  "^RaceEngineSound$" 40
  "^RaceViews$" 25
  "^Tracks/RaceViewsTruckLap[.]" 200
  "^Tracks/RaceViewsSlam[.]" 60
  "^Tracks/RaceViewsTruck" 30
  "^CabinetRun[.]TheBoardsWatchdogResets" 60
  "^CabinetRun$" 55
  "^DemoSelection$" 45
  "^DemoArchiveBuild$" 55
  "^CabinetMenus$" 26
  "^CarAIDrive$" 25
  "^Tracks/RaceField[.]ElevenComputerTrucks" 300
  "^Tracks/RaceRepeat[.]TheSameRace" 300
  "^Tracks/DerbyRepeat[.]TheSameDerby" 300
  "^ContinueBoard$" 150
  "^Tracks/CarAICorners[.]" 200
  "^Tracks/RaceGround" 60
  "^Tracks/RaceWheels[.]" 150
  "^TestTrack/RaceWheelsTestTrack[.]" 50
  "^RaceEffects$" 40
  "^CarAIDifficultyField[.]TheLargerScale" 200
  "^CarAIDifficultyField[.]OverTheTen" 600
  "^DemoPace$" 15
  "RacestatSweep.*/.ChangedByteQuarter" 22
  "^CabinetArchive$" 19
  "^CabinetAttract$" 18
  "^SelectionPictures$" 18
  "^DemoSelectionSound$" 15
  "^SelectionLinkedCabinets$" 14
  "^Racestat$" 17
  "^Worlds/TruckDrive$" 15
  "^LinkbotRace$" 13
  "^Track/RacerLaps\\." 5
  "^Game/LinkbotRealDrop\\." 8
  "^AttractCycle$" 12
  "^AttractPictures[.]TheSequencePlaysTheBuiltMoviesAndTheCreditsRoll$" 300
  "^AttractPictures$" 80
  "^LinkedDemo$" 150
  "^DemoRace$" 150
  "^Selection$" 8
  "LinkbotKilled" 13
  "^SkyFrame$" 12
  "^MoviePlayer$" 30
  "^InitialsEntry$" 80
  "^InitialsOnTheDemoArchive$" 30
  "^AttractMovies$" 14
  "^LinkbotProcesses$" 11
  "^TrackAnimated$" 60
  "^GeneratedTracks$" 10
  "^DemoScriptGen$" 12
  "^HudFrame$" 10
  "^WreckFrame$" 10
  "^Tracks/TrackLap$" 9
  "^(TrackAttach|Pricing|MenuTree|TruckgenPredictions)$" 7
  "^(GlidePixel#1|SysInfo|AuditsTest|Sky|FieldsTest|ClockScreen|MeshDraw|LampTest)$" 6
  "RacestatSweep.*/.CutQuarter" 5
  "^(Directory|WorldFrame|GlideScene|R2check|ForceFeedback)$" 5
  "^(InitialsLinked|InitialsSound|InitialsOnTheBoard)$" 5
)

# The host seconds after which ctest ends a test process still running. Each test in it has a bound of its
# own (testsupport/test_main.cpp) and each program it starts one too (testsupport/runprogram.h), which name
# the test that hung; this one catches what they do not.
set(TRELVANE_TEST_TIMEOUT 2400)

# The tests that run several programs side by side, with how many cores each takes: ctest -jN counts such
# a test as that many of its N. Pairs of a pattern and a count, as above; only tests run alone (named in
# the costs by their own name) are looked up. The linked cabinets' races take a core between four cabinets
# (they wait on real time): counted as more, they would wait for that many free cores, and start last.
set(TRELVANE_TEST_PROCESSORS
  "^CabinetLinked[.]" 1
)

# Sets VAR to the value of the first pattern of the pairs in LIST that NAME matches, 0 when none does.
macro(trelvane_test_lookup var name list)
  set(${var} 0)
  set(pattern "")
  foreach(item IN LISTS ${list})
    if(pattern STREQUAL "")
      set(pattern "${item}")
    else()
      if(${var} EQUAL 0 AND "${name}" MATCHES "${pattern}")
        set(${var} ${item})
      endif()
      set(pattern "")
    endif()
  endforeach()
endmacro()
