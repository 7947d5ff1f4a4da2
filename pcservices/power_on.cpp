#include "pcservices/power_on.h"

#include "pcservices/text_console.h"

void PowerOn(MachineHost* host, double speed) {
  InstallMachineHost(host);
  SetMachineSpeed(speed);
  ResetMachine();
  StartConsole();
}
