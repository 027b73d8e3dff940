#pragma once
// For the life of a test: the daemon client retries at once instead of sleeping a second
// between attempts; the setup before is restored afterwards.

#include "common/zem_client.h"

class Client_Retry_Scope_t {
public:
	Client_Retry_Scope_t()
	{
		ZEM_Client_Setup_t setup = ZEM_Client_Setup_Get();
		setup.Retry_Wait = [] {};
		Previous = ZEM_Client_Setup_Set(setup);
	}
	~Client_Retry_Scope_t() { ZEM_Client_Setup_Set(Previous); }
	Client_Retry_Scope_t(const Client_Retry_Scope_t &) = delete;
	Client_Retry_Scope_t &operator=(const Client_Retry_Scope_t &) = delete;

private:
	ZEM_Client_Setup_t Previous;
};
