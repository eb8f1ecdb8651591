// The start-up sequence: everything the show loads before its clock starts.
#pragma once

// Runs once, on the first loop pass after the context exists.
void start_show();
