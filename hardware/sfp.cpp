/*
 * Reads two pages from each of two SFP modules over a two-wire bus that it clocks by hand through
 * PIO registers, and prints pages fetched through the client calls. SFP_PIO_Open maps the five
 * banks and ties three lines to each module; the small bus routines then build transfers from line
 * levels and waits. SFP_Data_Get is the serving path: it sets up the bus on first use, reads the
 * module afresh and fills a record. The Cli functions never touch the lines, but keep what they
 * receive in the same monitor pages and flags. SFP_Mem tells whether the lines are mapped, and
 * page reads do nothing without it.
 */
#include "hardware/sfp.h"

#include <cstring>
#include <ctime>
#include <mutex>

#include "common/socket_cmd.h"
#include "common/zem_client.h"

namespace {

// Guards Setup alone, not the bus or SFP_Mem.
std::mutex Setup_Lock;
SFP_Hardware_Setup_t Setup;
// The SFP descriptor of the process: open while the lines are mapped.
std::unique_ptr<Register_Mem_t> SFP_Mem;

void Wait()
{
	std::function<void()> wait;
	{
		std::lock_guard<std::mutex> guard(Setup_Lock);
		// Copied out so that the hook runs unlocked: it may then call SFP_Hardware_Setup_Set
		// without deadlock.
		wait = Setup.Wait;
	}
	if (wait) {
		wait();
		return;
	}
	// 1000 ns is a minimum. A longer sleep only stretches the clock, which this side generates.
	const timespec step{0, 1000};
	nanosleep(&step, nullptr);
}

struct Bank_t {
	const char *Name;
	uint32_t Physical;
};
const Bank_t Banks[] = {{"PIOA", PIOA_Physical},
			{"PIOB", PIOB_Physical},
			{"PIOC", PIOC_Physical},
			{"PIOD", PIOD_Physical},
			{"PIOE", PIOE_Physical}};
// Indexes into Banks and into the blocks array of SFP_PIO_Open, so the order must match the table.
enum { PIOA, PIOB, PIOC, PIOD, PIOE };

// The cages' wiring: presence, clock, data as {bank, bit}.
const struct {
	// Module 2's data line {PIOD, 26} is thus bank index 3 with mask 1 << 26 = 0x04000000.
	int Bank, Bit;
} Wiring[2][3] = {{{PIOC, 31}, {PIOC, 27}, {PIOD, 21}},
		  {{PIOA, 22}, {PIOD, 25}, {PIOD, 26}}};

// The bank registers of one line.
void Output_Enable(const SFP_Line_t &l) { l.Registers->Write(PIO_Output_Enable, 1u << l.Bit); }
// Setting and clearing have separate registers, so one single-bit write is enough and no
// read-modify-write can disturb other lines of the bank.
void Output_Disable(const SFP_Line_t &l) { l.Registers->Write(PIO_Output_Disable, 1u << l.Bit); }
void High(const SFP_Line_t &l) { l.Registers->Write(PIO_Set_Output, 1u << l.Bit); }
void Low(const SFP_Line_t &l) { l.Registers->Write(PIO_Clear_Output, 1u << l.Bit); }
void Drive(const SFP_Line_t &l, bool level) { level ? High(l) : Low(l); }
bool Level(const SFP_Line_t &l) { return (l.Registers->Read(PIO_Pin_Level) >> l.Bit) & 1u; }

// Both lines high and driven ("twice" as the board's bring-up always did).
void Lines_Driven_High(const SFP_Module_t &m)
{
	// The levels are set before the outputs are enabled, so that neither line dips low when it
	// starts being driven.
	High(m.Clock);
	High(m.Data);
	for (int i = 0; i < 2; i++) {
		Output_Enable(m.Clock);
		Output_Enable(m.Data);
	}
	Wait();
}

// Data falling while the clock is high is the start condition. It ends with the clock low, the
// state Send_Bit needs to change data.
void Start(const SFP_Module_t &m)
{
	Lines_Driven_High(m);
	High(m.Clock);
	Wait();
	Low(m.Data);
	Wait();
	Low(m.Clock);
	Wait();
}

// Data rising while the clock is high is the stop condition. After a transfer the clock must be
// low on entry, or the first step would itself be a start.
void Stop(const SFP_Module_t &m)
{
	Low(m.Data);
	Wait();
	High(m.Clock);
	Wait();
	High(m.Data);
	Wait();
}

// Data changes only while the clock is low, since a change during the high phase would read as a
// start or stop.
void Send_Bit(const SFP_Module_t &m, bool bit)
{
	Drive(m.Data, bit);
	Wait();
	High(m.Clock);
	Wait();
	Low(m.Clock);
	Wait();
}

// Address bits 7 to 1, then the direction bit.
void Send_Address(const SFP_Module_t &m, uint8_t address, bool read)
{
	// Bit 0 of address is never sent: 0xA0 goes out as 1,0,1,0,0,0,0 and then 0 for a write or 1
	// for a read.
	for (int bit = 7; bit >= 1; bit--)
		Send_Bit(m, (address >> bit) & 1u);
	Send_Bit(m, read);
}

// The acknowledge clock with the data line released; true when the module pulled it low.
bool Acknowledge_Clock(const SFP_Module_t &m)
{
	// Data stays released on return. Callers that go on to drive it must call Data_Output first,
	// while Read_Byte relies on the release to sample the module's bits.
	Output_Disable(m.Data);
	Wait();
	High(m.Clock);
	Wait();
	const bool ack = !Level(m.Data);
	Low(m.Clock);
	Wait();
	return ack;
}

void Data_Output(const SFP_Module_t &m)
{
	Output_Enable(m.Data);
	Wait();
}

// Sets the device's address pointer to 0.
bool Word_Address_Zero(const SFP_Module_t &m, uint8_t address)
{
	Start(m);
	Send_Address(m, address, false);
	bool ack = Acknowledge_Clock(m);
	Data_Output(m);
	// Without an acknowledge the eight zero bits of the pointer are skipped, but the stop below is
	// still sent to free the bus.
	if (ack) {
		for (int i = 0; i < 8; i++)
			Send_Bit(m, false);
		ack = Acknowledge_Clock(m);
		Data_Output(m);
	}
	Data_Output(m);
	Stop(m);
	return ack;
}

// One read transaction of one byte from the device's pointer; false without an acknowledge.
bool Read_Byte(const SFP_Module_t &m, uint8_t address, uint8_t &byte)
{
	Start(m);
	Send_Address(m, address, true);
	if (!Acknowledge_Clock(m)) {
		Data_Output(m);
		Stop(m);
		return false;
	}
	unsigned value = 0;
	for (int i = 0; i < 8; i++) {
		High(m.Clock);
		Wait();
		const bool level = Level(m.Data);
		Low(m.Clock);
		Wait();
		// The highest bit arrives first: levels 1,0,1,0,0,0,0,0 build up 1, 2, 5, 10, 20, 40, 80,
		// 160.
		value = value * 2 + (level ? 1 : 0);
	}
	// The ninth clock with data released: no acknowledge, the read ends here.
	High(m.Clock);
	Wait();
	Low(m.Clock);
	Wait();
	Data_Output(m);
	Stop(m);
	byte = static_cast<uint8_t>(value);
	return true;
}

// Stop runs here with both lines high, so its falling data makes a start and its rising data a
// stop: an empty transfer that leaves the bus idle.
void Bus_Reset(const SFP_Module_t &m)
{
	Output_Disable(m.Presence);
	Lines_Driven_High(m);
	Stop(m);
}

// A page is read only from a present module (presence low) while the lines are mapped.
bool Present(const SFP_Module_t &m)
{
	return !Level(m.Presence);
}

// A failed read can leave the page partly overwritten, so its bytes count only together with the
// Valid flag.
bool Page_Read(SFP_Monitor_t &monitor, const SFP_Module_t &m, uint8_t address, int page)
{
	return SFP_I2C_Read(m, address, monitor.Pages[page].data(), SFP_Page_Size);
}

} // namespace

// Returns the previous setup, so a caller can put it back. A new wait hook applies from the next
// Wait, a new device only from the next SFP_PIO_Open.
SFP_Hardware_Setup_t SFP_Hardware_Setup_Set(SFP_Hardware_Setup_t setup)
{
	std::lock_guard<std::mutex> guard(Setup_Lock);
	std::swap(Setup, setup);
	return setup;
}

std::unique_ptr<SFP_Monitor_t> SFP_Monitor_Create()
{
	auto monitor = std::make_unique<SFP_Monitor_t>();
	monitor->Module_1 = std::make_unique<SFP_Module_t>();
	monitor->Module_2 = std::make_unique<SFP_Module_t>();
	monitor->Log = std::make_unique<SFP_Data_Log_Console>();
	std::snprintf(monitor->Module_1->Name, sizeof(monitor->Module_1->Name), "SFP1");
	std::snprintf(monitor->Module_2->Name, sizeof(monitor->Module_2->Name), "SFP2");
	return monitor;
}

bool SFP_PIO_Open(SFP_Module_t &module_1, SFP_Module_t &module_2)
{
	SFP_Hardware_Setup_t setup;
	{
		std::lock_guard<std::mutex> guard(Setup_Lock);
		setup = Setup;
	}
	SFP_Mem = setup.Mem_Open ? setup.Mem_Open() : Register_Mem_Open(setup.Mem_Path);
	std::snprintf(module_1.Name, sizeof(module_1.Name), "SFP1");
	std::snprintf(module_2.Name, sizeof(module_2.Name), "SFP2");
	if (!SFP_Mem)
		return false;
	std::shared_ptr<Register_Block_t> blocks[5];
	for (int b = 0; b < 5; b++) {
		blocks[b] = SFP_Mem->Block_Open(Banks[b].Physical);
		// A bank that cannot be mapped leaves the hardware absent, as a missing device does.
		if (!blocks[b]) {
			// Keeps SFP_PIO_Is_Open false after a partial mapping. The modules' lines are filled
			// only once all five banks are there.
			SFP_Mem.reset();
			return false;
		}
	}
	SFP_Module_t *modules[2] = {&module_1, &module_2};
	for (int m = 0; m < 2; m++) {
		SFP_Line_t *lines[3] = {&modules[m]->Presence, &modules[m]->Clock, &modules[m]->Data};
		for (int l = 0; l < 3; l++)
			*lines[l] = {Banks[Wiring[m][l].Bank].Name, blocks[Wiring[m][l].Bank], Wiring[m][l].Bit};
	}
	return true;
}

bool SFP_PIO_Is_Open()
{
	return SFP_Mem != nullptr;
}

void SFP_I2C_Bus_Init(SFP_Monitor_t &monitor)
{
	if (!SFP_PIO_Open(*monitor.Module_1, *monitor.Module_2))
		return;
	Bus_Reset(*monitor.Module_1);
	Bus_Reset(*monitor.Module_2);
}

// Takes count + 1 transactions, the first one rewinding the pointer. On failure the bytes already
// read stay in buffer.
bool SFP_I2C_Read(const SFP_Module_t &module, uint8_t address, uint8_t *buffer, int count)
{
	if (!Word_Address_Zero(module, address))
		return false;
	// Every byte is its own transaction: the device's pointer advances through the page.
	for (int i = 0; i < count; i++)
		if (!Read_Byte(module, address, buffer[i]))
			return false;
	return true;
}

void SFP1_Page_Read(SFP_Monitor_t &monitor, uint8_t address)
{
	if (!SFP_PIO_Is_Open())
		return;
	const SFP_Module_t &m = *monitor.Module_1;
	const bool info = address == SFP_Info_Address;
	uint8_t &valid = monitor.Module_1->Valid[info ? SFP1_Info_Valid : SFP1_Diag_Valid];
	// Presence is tested first, so an empty cage causes no bus traffic and just clears the flag.
	valid = Present(m) && Page_Read(monitor, m, address, info ? SFP1_A0 : SFP1_A2) ? 1 : 0;
}

namespace {

// Module 2: both pages, the flag of the asked one. Each page is valid only when read whole.
void SFP2_Pages_Read(SFP_Monitor_t &monitor, bool info)
{
	// With the lines unmapped the flag keeps its last value.
	if (!SFP_PIO_Is_Open())
		return;
	SFP_Module_t &m = *monitor.Module_2;
	uint8_t &valid = m.Valid[info ? SFP2_Info_Valid : SFP2_Diag_Valid];
	if (!Present(m)) {
		valid = 0;
		return;
	}
	const bool a0 = Page_Read(monitor, m, SFP_Info_Address, SFP2_A0);
	const bool a2 = Page_Read(monitor, m, SFP_Diag_Address, SFP2_A2);
	valid = (info ? a0 : a2) ? 1 : 0;
}

} // namespace

void SFP2_Info_Pages_Read(SFP_Monitor_t &monitor)
{
	SFP2_Pages_Read(monitor, true);
}

void SFP2_Diag_Pages_Read(SFP_Monitor_t &monitor)
{
	SFP2_Pages_Read(monitor, false);
}

// False means only a port other than 1 or 2. An absent or failing module still returns true, with
// Valid 0 in the record.
bool SFP_Data_Get(std::unique_ptr<SFP_Monitor_t> &monitor, int32_t code, int32_t port,
		  uint8_t (&data)[sizeof(ZEM_SFP_Data_t)])
{
	if (!monitor) {
		monitor = SFP_Monitor_Create();
		SFP_I2C_Bus_Init(*monitor);
	}
	const bool info = code == ZEM_SOCKET_CMD_ENUM_zem_sfp_data_info_get;
	int page, flag;
	if (port == 1) {
		SFP1_Page_Read(*monitor, info ? SFP_Info_Address : SFP_Diag_Address);
		page = info ? SFP1_A0 : SFP1_A2;
		flag = info ? SFP1_Info_Valid : SFP1_Diag_Valid;
	} else if (port == 2) {
		info ? SFP2_Info_Pages_Read(*monitor) : SFP2_Diag_Pages_Read(*monitor);
		page = info ? SFP2_A0 : SFP2_A2;
		flag = info ? SFP2_Info_Valid : SFP2_Diag_Valid;
	} else {
		return false;
	}
	const SFP_Module_t &m = port == 1 ? *monitor->Module_1 : *monitor->Module_2;
	ZEM_SFP_Data_t record{};
	record.Valid = m.Valid[flag] == 1 ? 1 : 0;
	// An invalid page is not copied, so bytes left from an earlier or broken read do not reach the
	// caller.
	if (record.Valid)
		std::memcpy(record.Page, monitor->Pages[page].data(), SFP_Page_Size);
	std::memcpy(data, &record, sizeof(record));
	return true;
}

void SFP_Release(SFP_Monitor_t &monitor)
{
	if (!SFP_PIO_Is_Open())
		return;
	for (const SFP_Module_t *m : {monitor.Module_1.get(), monitor.Module_2.get()}) {
		// The bus is brought to a stop while still driven, and only then are the lines released.
		// The device goes last.
		Output_Disable(m->Presence);
		Data_Output(*m);
		Stop(*m);
		Output_Disable(m->Clock);
		Output_Disable(m->Data);
	}
	SFP_Mem.reset();
}

namespace {

void Cli_SFP_Page_Print(SFP_Monitor_t &monitor, int port, bool info)
{
	const bool known = port == 1 || port == 2;
	SFP_Module_t *m = port == 1 ? monitor.Module_1.get() : monitor.Module_2.get();
	std::FILE *out = stdout;
	// The headings go to the console log's own stream, so that they stay together with the page
	// text it prints.
	if (auto *console = dynamic_cast<SFP_Data_Log_Console *>(monitor.Log.get()))
		out = console->Out;
	if (known && info)
		std::fprintf(out, "%s:\n", m->Name);
	ZEM_SFP_Data_t record{};
	record.Valid = 0;
	const bool got = info ? ZEM_Client_SFP_Data_Info_Get(port, &record, sizeof(record))
			      : ZEM_Client_SFP_Data_Diag_Get(port, &record, sizeof(record));
	// For an unknown port the request is still made, but nothing is printed or stored. m then
	// points at module 2 and must not be used.
	if (!known)
		return;
	// Counts on the flags running info, diag for port 1 and then port 2: port 2 diag gives 2 + 1 =
	// 3. Each A2 page must likewise follow its A0 page.
	const int flag = (port == 1 ? 0 : 2) + (info ? 0 : 1);
	const int page = (port == 1 ? SFP1_A0 : SFP2_A0) + (info ? 0 : 1);
	if (!got || record.Valid == 0) {
		m->Valid[flag] = 0;
		if (info)
			std::fprintf(out, "%s: Not Found\n", m->Name);
		return;
	}
	std::memcpy(monitor.Pages[page].data(), record.Page, SFP_Page_Size);
	m->Valid[flag] = 1;
	if (info)
		monitor.Log->Log_Info_Page(monitor.Pages[page].data());
	else
		monitor.Log->Log_Diag_Page(monitor.Pages[page].data());
	std::fprintf(out, "\n");
}

} // namespace

void Cli_SFP_Info_Print(SFP_Monitor_t &monitor, int port)
{
	Cli_SFP_Page_Print(monitor, port, true);
}

void Cli_SFP_Diag_Print(SFP_Monitor_t &monitor, int port)
{
	Cli_SFP_Page_Print(monitor, port, false);
}
