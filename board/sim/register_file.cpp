#include "board/sim/register_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "hardware/register_map.h"

namespace {
constexpr size_t kPage = 0x1000;
}

bool Register_File_t::Open(const std::string &path)
{
	Fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
	if (Fd < 0)
		return false;
	const off_t size = static_cast<off_t>(WDT1_Physical) + static_cast<off_t>(kPage);
	if (lseek(Fd, 0, SEEK_END) < size && ftruncate(Fd, size) < 0)
		return false;
	const uint32_t blocks[2] = {WDT0_Physical, WDT1_Physical};
	for (int i = 0; i < 2; i++) {
		void *p = mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, static_cast<off_t>(blocks[i]));
		if (p == MAP_FAILED)
			return false;
		Pages[i] = static_cast<volatile uint8_t *>(p);
	}
	return true;
}

void Register_File_t::Poll()
{
	for (volatile uint8_t *page : Pages) {
		if (!page)
			continue;
		auto *restart = reinterpret_cast<volatile uint32_t *>(page + WDT_Restart_Offset);
		if (*restart == WDT_Restart_Value) {
			*restart = 0;
			Watchdog_Restarts++;
		}
	}
}

Register_File_t::~Register_File_t()
{
	for (volatile uint8_t *page : Pages)
		if (page)
			munmap(const_cast<uint8_t *>(page), kPage);
	if (Fd >= 0)
		close(Fd);
}
