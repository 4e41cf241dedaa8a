// The game in a real window.
#include "app/program.h"
#include "platform/sdl_platform.h"

int main() {
    korv::SdlPlatform platform;
    return korv::RunProgram(platform);
}
