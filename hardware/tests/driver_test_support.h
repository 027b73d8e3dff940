#pragma once
// A driver object wired to the scripted fake device, with its prints captured.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/config_record.h"
#include "common/enum_families.h"
#include "common/fixed_text.h"
#include "hardware/kelto_driver.h"
#include "hardware/testing/fake_kelto_device.h"

// Text written to a FILE*, read back whole.
class Captured_Output_t {
public:
	Captured_Output_t() { File = open_memstream(&Buffer, &Size); }
	~Captured_Output_t()
	{
		std::fclose(File);
		std::free(Buffer);
	}
	std::string Text()
	{
		std::fflush(File);
		return std::string(Buffer, Size);
	}
	std::FILE *File = nullptr;

private:
	char *Buffer = nullptr;
	size_t Size = 0;
};

// The driver with the program's hooks answered by the test.
class Test_Driver_t : public KELTO_Driver_t {
public:
	int Channels = 32;
	const ZEM_Config_Record_t *Config = nullptr;
	bool Eth0_Known = true;
	uint8_t Eth0_MAC[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
	int Sleeps = 0;
	// What the interface and route step was given, and how many requests came before it.
	struct Setup_t {
		std::vector<uint32_t> Peers;
		int Force;
		size_t Requests_Before;
	};
	std::vector<Setup_t> Setups;
	Fake_KELTO_Device_t *Fake = nullptr;

protected:
	int Driver_Channels_Get() const override { return Channels; }
	const ZEM_Config_Record_t *Driver_Config_Get() const override { return Config; }
	bool Driver_Eth0_MAC_Get(uint8_t mac[6]) override
	{
		std::memcpy(mac, Eth0_MAC, 6);
		return Eth0_Known;
	}
	void Driver_Network_Setup(const ZEM_Config_Record_t *, const ZEM_Config_Record_t *, const uint32_t *peers,
				  int count, int force) override
	{
		Setups.push_back({std::vector<uint32_t>(peers, peers + count), force,
				  Fake ? Fake->Requests.size() : 0});
	}
	void Driver_Sleep(int) override { Sleeps++; }
};

class Driver_Test : public ::testing::Test {
protected:
	void SetUp() override
	{
		Driver.Device = &Fake;
		Driver.Fake = &Fake;
		Driver.Log_Out = Log.File;
	}

	std::string Printed() { return Log.Text(); }

	Fake_KELTO_Device_t Fake;
	Captured_Output_t Log;
	Test_Driver_t Driver;
};

// Little-endian bytes of 32-bit ints, as the driver reads its arguments.
inline std::vector<uint8_t> Ints(std::initializer_list<int32_t> values)
{
	std::vector<uint8_t> bytes;
	for (int32_t v : values) {
		uint8_t b[4];
		std::memcpy(b, &v, 4);
		bytes.insert(bytes.end(), b, b + 4);
	}
	return bytes;
}
