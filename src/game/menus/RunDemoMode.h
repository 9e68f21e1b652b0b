#pragma once
// The demo run mode: one level between the older briefing screen and the demo's hall of fame.
void runDemoMode();
