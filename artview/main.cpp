#include "artview/viewer.h"
#include "pcservices/frontends/program_entry.h"

int main() { return RunOnPc("artview", ArtviewProgram); }
