// The opening screen and the menu.
#pragma once

extern bool QuitRequested;
extern bool FastDisplay;

// Shows the opening screen, runs the menu and the playbacks; returns when
// the user has asked to quit.
void RunViewer();
