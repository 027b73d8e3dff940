#pragma once
// A terminal for tests: keys from a script, settings recorded. A script byte of
// Script_Terminal_t::Interrupt stands for a signal arriving while a key is awaited.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cli/cli_terminal.h"

class Script_Terminal_t : public Cli_Terminal_t {
public:
	static constexpr int Interrupt = 0x100;

	explicit Script_Terminal_t(std::string keys = {}) : Cli_Terminal_t(-1) { Keys_Add(keys); }

	void Keys_Add(const std::string &keys)
	{
		for (unsigned char c : keys)
			Keys.push_back(c);
	}
	void Interrupt_Add() { Keys.push_back(Interrupt); }

	bool Attr_Get(termios &settings) override
	{
		if (!Has_Terminal)
			return false;
		settings = Current;
		return true;
	}
	bool Attr_Set(const termios &settings) override
	{
		Applied.push_back(settings);
		if (!Has_Terminal)
			return false;
		Current = settings;
		return true;
	}
	int Byte_Read() override
	{
		if (At >= Keys.size())
			return -1;
		const int key = Keys[At++];
		if (key == Interrupt) {
			if (On_Interrupt)
				On_Interrupt();
			return Cli_Key_Interrupted;
		}
		return key;
	}

	std::vector<int> Keys;
	std::size_t At = 0;
	bool Has_Terminal = false;     // with true, Attr_Get gives Current
	termios Current{};
	std::vector<termios> Applied;
	std::function<void()> On_Interrupt; // what the signal handler does
};
