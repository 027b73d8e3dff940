/*
 * Gives 32-bit register access to pages of physical memory by one of two routes, which
 * Register_Mem_Open picks from what the path is. A Unix socket yields blocks that turn each access
 * into a frame on one shared connection; another path is opened as a file and its pages are
 * mapped. Register_Map_t sits on top: DATA_MMAP_Init opens the device and, on the CycloneV, fills
 * the two watchdog blocks, whose users need not know the route. A device that cannot be opened is
 * logged and survived there, while a watchdog page that cannot be had ends the process.
 */
#include "hardware/register_map.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/unix_address.h"

namespace {
constexpr uint64_t Page_Size = 4096;
// Splits an address into page and offset: 0xFFD0200C gives page 0xFFD02000 and offset 0x00C.
constexpr uint64_t Page_Mask = Page_Size - 1;

// Volatile makes each call one real load or store that the compiler may not drop or merge. Offsets
// are not checked: they must be multiples of 4 and stay inside the page.
class Memory_Block_t final : public Register_Block_t {
public:
	explicit Memory_Block_t(volatile uint8_t *base) : Base(base) {}
	uint32_t Read(uint32_t offset) override { return *reinterpret_cast<volatile uint32_t *>(Base + offset); }
	void Write(uint32_t offset, uint32_t value) override
	{
		*reinterpret_cast<volatile uint32_t *>(Base + offset) = value;
	}

private:
	volatile uint8_t *Base;
};

// Maps without ending the process; null on failure.
volatile uint8_t *Page_Map(int descriptor, uint64_t address)
{
	// The physical addresses lie above 2 GiB: a 32-bit off_t would turn them negative.
	void *page = mmap64(nullptr, Page_Size, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor,
			    static_cast<off64_t>(address & ~Page_Mask));
	if (page == MAP_FAILED)
		return nullptr;
	// Not the start of the mapping unless address is page-aligned, so an munmap would first have
	// to round it down.
	return static_cast<volatile uint8_t *>(page) + (address & Page_Mask);
}

class File_Mem_t final : public Register_Mem_t {
public:
	explicit File_Mem_t(int fd) : Fd(fd) {}
	~File_Mem_t() override { close(Fd); }
	std::shared_ptr<Register_Block_t> Block_Open(uint64_t address) override
	{
		volatile uint8_t *page = Page_Map(Fd, address);
		return page ? Register_Block_Memory(page) : nullptr;
	}
	int Descriptor() const override { return Fd; }

private:
	int Fd;
};

// One connection to the simulator, shared by the blocks opened through it: their accesses
// keep the program's order across blocks.
struct Wire_Connection_t {
	explicit Wire_Connection_t(int fd) : Fd(fd) {}
	~Wire_Connection_t() { close(Fd); }

	void Send(const Register_Wire_Frame_t &frame)
	{
		std::lock_guard<std::mutex> guard(Lock);
		Send_Locked(frame);
	}
	// A lost simulator reads as a bus with nothing on it: all ones.
	Register_Wire_Reply_t Exchange(const Register_Wire_Frame_t &frame)
	{
		// Held across both the request and its reply: replies carry no tag, so a second reader in
		// between could take this one's value.
		std::lock_guard<std::mutex> guard(Lock);
		Register_Wire_Reply_t reply{-1, 0xFFFFFFFF};
		if (!Send_Locked(frame))
			return reply;
		ssize_t n;
		do
			n = recv(Fd, &reply, sizeof(reply), 0);
		while (n < 0 && errno == EINTR);
		if (n != static_cast<ssize_t>(sizeof(reply)))
			return {-1, 0xFFFFFFFF};
		return reply;
	}

	int Fd;

private:
	bool Send_Locked(const Register_Wire_Frame_t &frame)
	{
		ssize_t n;
		// MSG_NOSIGNAL turns a vanished peer into an error return; without it SIGPIPE would by
		// default end the process.
		do
			n = send(Fd, &frame, sizeof(frame), MSG_NOSIGNAL);
		while (n < 0 && errno == EINTR);
		return n == static_cast<ssize_t>(sizeof(frame));
	}

	std::mutex Lock;
};

class Wire_Block_t final : public Register_Block_t {
public:
	Wire_Block_t(std::shared_ptr<Wire_Connection_t> connection, uint64_t address)
		: Connection(std::move(connection)), Address(address)
	{
	}
	uint32_t Read(uint32_t offset) override
	{
		return Connection->Exchange({Register_Wire_Read, 0, Address + offset}).Value;
	}
	void Write(uint32_t offset, uint32_t value) override
	{
		Connection->Send({Register_Wire_Write, value, Address + offset});
	}

private:
	std::shared_ptr<Wire_Connection_t> Connection;
	uint64_t Address;
};

class Wire_Mem_t final : public Register_Mem_t {
public:
	explicit Wire_Mem_t(int fd) : Connection(std::make_shared<Wire_Connection_t>(fd)) {}
	std::shared_ptr<Register_Block_t> Block_Open(uint64_t address) override
	{
		// The simulator is asked for the page base, but the block keeps the full address, so
		// offsets count from address just as in the mapped form.
		if (Connection->Exchange({Register_Wire_Map, 0, address & ~Page_Mask}).Result != 0)
			return nullptr;
		return std::make_shared<Wire_Block_t>(Connection, address);
	}
	int Descriptor() const override { return Connection->Fd; }

private:
	std::shared_ptr<Wire_Connection_t> Connection;
};

} // namespace

std::shared_ptr<Register_Block_t> Register_Block_Memory(volatile uint8_t *base)
{
	return std::make_shared<Memory_Block_t>(base);
}

std::unique_ptr<Register_Mem_t> Register_Mem_Open(const std::string &path)
{
	struct stat st;
	// A path that does not exist also falls through to open, which then fails and sets errno.
	if (stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
		const int fd = Unix_Seqpacket_Connect(path);
		if (fd < 0)
			return nullptr;
		return std::make_unique<Wire_Mem_t>(fd);
	}
	const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
	if (fd < 0)
		return nullptr;
	return std::make_unique<File_Mem_t>(fd);
}

volatile uint8_t *Mmap_Page_Open(int descriptor, uint64_t address, int call_site)
{
	volatile uint8_t *page = Page_Map(descriptor, address);
	if (!page) {
		std::fprintf(stderr, "Cannot open mmap. (debug line=%d)\n", call_site);
		std::exit(1);
	}
	return page;
}

Register_Map_t::~Register_Map_t()
{
	DATA_MMAP_Close();
}

void Register_Map_t::DATA_MMAP_Close()
{
	// MMAP_Handle is only a copy of the descriptor number owned by Mem, so both are cleared
	// together. In the socket form the connection stays open while a watchdog block still holds
	// it.
	Mem.reset();
	MMAP_Handle = -1;
}

void Register_Map_t::DATA_MMAP_Init(int call_site)
{
	DATA_MMAP_Close();
	Mem = Register_Mem_Open(Mem_Path);
	if (!Mem) {
		std::printf("%s: AT91_MMAP_Handle = open(\"/dev/mem\", O_RDWR) - Failed\n", "DATA_MMAP_Init");
		return;
	}
	MMAP_Handle = Mem->Descriptor();
	if (Platform == CPU_ID_CycloneV)
		DATA_MMAP_Init_CYCLONE_V(call_site);
}

int Register_Map_t::DATA_MMAP_Init_CYCLONE_V(int call_site)
{
	if (!Mem) {
		std::printf("%s: MMAP_Handle == NULL - Failed\n", "DATA_MMAP_Init_CYCLONE_V");
		return 0;
	}
	// Each pair names the member to fill and its page.
	for (auto [block, address] : {std::pair{&WDT0_Mem, WDT0_Physical}, std::pair{&WDT1_Mem, WDT1_Physical}}) {
		*block = Mem->Block_Open(address);
		if (!*block) {
			std::fprintf(stderr, "Cannot open mmap. (debug line=%d)\n", call_site);
			std::exit(1);
		}
	}
	return 0;
}
