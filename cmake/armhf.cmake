# Cross build for the board's processor (Cortex-A9, hard float); tests run
# under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static;-L;/usr/arm-linux-gnueabihf)
# 64-bit time_t and off_t: the clock goes on past 2038-01-19, and readdir, stat and ftruncate
# take what a file system gives. Records shared with the module or stored hold no time_t or
# off_t (the layout tests prove their sizes), so these change no layout.
set(ZEM_ARMHF_FLAGS "-mcpu=cortex-a9 -mfloat-abi=hard -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
set(CMAKE_C_FLAGS_INIT "${ZEM_ARMHF_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${ZEM_ARMHF_FLAGS}")
