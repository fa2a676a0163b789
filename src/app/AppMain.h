#pragma once
// The program's entry point behind main(): sets up Qt and runs the message loop.

namespace app {

int RunApplication(int argc, char** argv);

} // namespace app
