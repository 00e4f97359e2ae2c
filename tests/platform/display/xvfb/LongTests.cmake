# Read by CTest after the display tests are discovered. The day walks the
# whole program through its windows: on two processors under the sanitizers,
# beside the other tests, it takes longer than the test run's default limit.
set_tests_properties([=[DayWithThePhotos.APersonsDayFromTheFirstPhotoToTheEnd]=] PROPERTIES TIMEOUT 1800)
# The rest of the day's making, through three activities with a save and an
# open each, takes about half as long.
set_tests_properties([=[DayWithThePhotos.FixRedEyeThenACalendarPageAndACardSavedAndOpenedAgain]=] PROPERTIES TIMEOUT 1200)
