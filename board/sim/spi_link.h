#pragma once
// The SPI link to the master board: /dev/spidev_slave1.0 of the gateway is a
// SOCK_SEQPACKET socket whose messages are the frames the slave device reads and
// writes (1024 bytes); the master board is a stand-in that a test or a person
// drives through a second socket of the same kind. Frames go across as they
// are; a frame with nobody at the other end is dropped, as a slave write that
// no master clocks out would be lost.

#include <atomic>
#include <string>
#include <thread>

class Spi_Link_t {
public:
	Spi_Link_t() = default;
	~Spi_Link_t() { Stop(); }
	Spi_Link_t(const Spi_Link_t &) = delete;
	Spi_Link_t &operator=(const Spi_Link_t &) = delete;

	bool Start(const std::string &slave_path, const std::string &master_path);
	void Stop();

	std::atomic<uint64_t> To_Master{0}, To_Slave{0}, Dropped{0};

private:
	void Loop();
	std::string Paths[2];
	int Listeners[2] = {-1, -1};	// slave side, master side
	int Peers[2] = {-1, -1};
	int Wake[2] = {-1, -1};
	std::thread Thread;
};
