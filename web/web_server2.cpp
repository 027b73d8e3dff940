// The web program's server and its entry.

#include "web/web_server2.h"

#include <cstdio>
#include <string>

#include "common/config_record.h"
#include "web/cgi_args.h"
#include "web/page_context.h"
#include "web/request_handler.h"

// Binds the HTTP server to one page context and runs it as the program's main routine. POST
// requests reach the page code through two callbacks, one for the handler thread and one for the
// server thread, both holding the same context pointer. ZEM_CGI_Main parses the arguments, opens
// the socket, loads the first files and then waits for the threads.
ZEM_Web_Server2_t::ZEM_Web_Server2_t(int port, ZEM_Web_Page_Context_t *page_context)
	: ZEM_Web_Server_t(
		  port, page_context->Paths.Web_Root,
		  [page_context](const ZEM_Web_Request_t &request, const std::string &client_address) {
			  return Web_Request_Serve(*page_context, request, client_address);
		  },
		  Web_Page_Error_Text),
	  Page_Context(page_context)
{
	Quick = [page_context](const ZEM_Web_Request_t &request, const std::string &client_address, std::string &reply) {
		return Web_Request_Quick(*page_context, request, client_address, reply);
	};
}

int ZEM_CGI_Main(int argc, const char *const argv[])
{
	std::printf("ZEM_CGI: sizeof(struct ZEM_Config_Struct_t)=%d\n", static_cast<int>(sizeof(ZEM_Config_Struct_t)));
	std::printf("ZEM_CGI: sizeof(struct ZEM_State_Struct_t)=%d\n", static_cast<int>(sizeof(ZEM_State_Struct_t)));
	ZEM_CGI_Options_t options;
	std::string text;
	const int status = ZEM_CGI_Args_Parse(argc, argv, options, text);
	std::fputs(text.c_str(), stdout);
	// A status of 0 or more ends the program with that exit code; a negative one means go on and
	// serve.
	if (status >= 0)
		return status;
	std::fflush(stdout);

	// The context lives for the whole run: the handler's fields point into it.
	auto context = ZEM_Web_Page_Context_Make(options.Channels);
	ZEM_Web_Server2_t server(options.Port, context.get());
	if (!server.Web_Server_Start()) {
		std::fflush(stdout);
		return 0;
	}
	std::fflush(stdout);
	// Done before the threads start, as the file cache has no lock.
	server.Web_Server_Files_Preload();
	if (server.Web_Server_Run())
		server.Web_Server_Join();
	return 0;
}
