#pragma once
// The host name as the hostname tool prints it, without one trailing line end,
// cut to length - 1 bytes; the buffer keeps its text when the tool cannot run.
void Hostname_Read(char *buffer, int length);
