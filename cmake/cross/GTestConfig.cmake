# GoogleTest for the cross build: the targets come from Debian's source package, built in
# CrossBuild.cmake; this only tells find_package(GTest) that they are there.
set(GTest_FOUND TRUE)
