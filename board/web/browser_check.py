#!/usr/bin/python3
"""Drives headless Chromium against a gateway's web program, as an operator would.

  browser_check.py URL WORK ADMIN:PASSWORD USER:PASSWORD PORT [CHANNELS]

Logs in as the administrator, sets channel 1's remote port to PORT on the Channels page and
saves it, saves a remote address and a buffer size that cannot be taken and sees the save
reported as failed with those fields' titles and reasons, clears and sets channel 1's timeslots
with the Intervals page's Disable and Enable buttons and saves each, saves to flash; opens the
start page again, logs in, finds PORT shown; logs out (the device token cookie stays), logs in
as the user and presses Reboot, which
must answer "Access Denied" and leave the user on the page. Prints one line per step ("ok: ..."
or "FAIL: ...") and keeps a screenshot in WORK; the status is the number of failures. Every wait
is a condition with a generous limit: the machine may be loaded.
"""
import sys
import time

from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException, TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait

url, work, admin, user, port = sys.argv[1:6]
CHANNELS = int(sys.argv[6]) if len(sys.argv) > 6 else 4
failures = 0


def step(ok, text):
    global failures
    print(("ok: " if ok else "FAIL: ") + text, flush=True)
    if not ok:
        failures += 1
    return ok


options = webdriver.ChromeOptions()
options.binary_location = "/usr/bin/chromium"
for arg in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
            "--no-first-run", "--disable-background-networking", "--window-size=1400,1000",
            f"--user-data-dir={work}/chromium-profile"):
    options.add_argument(arg)
options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
service = Service(executable_path="/usr/bin/chromedriver", log_path=f"{work}/chromedriver.log")
driver = webdriver.Chrome(options=options, service=service)
# Generous: a busy machine makes the pages slow, not wrong.
LIMIT = 120
# A page that the login writes over its own document leaves stale elements behind: look again.
wait = WebDriverWait(driver, LIMIT, ignored_exceptions=(StaleElementReferenceException,))


def start_page():
    """Opens the start page. The browser's own error page (a connection that a busy gateway cut,
    its request having come too slowly) is loaded again, as an operator would; what it said is
    printed."""
    deadline = time.monotonic() + LIMIT
    while True:
        driver.get(url + "/index.html")
        try:
            # the page is static: once loaded, its field is there
            WebDriverWait(driver, 10, ignored_exceptions=(StaleElementReferenceException,)).until(
                expected_conditions.presence_of_element_located((By.ID, "Login")))
            return
        except TimeoutException:
            said = driver.execute_script("return document.body ? document.body.innerText : ''") or ""
            print(f"note: the start page was not shown, loading it again ({' '.join(said.split())[:160]!r})",
                  flush=True)
            if time.monotonic() > deadline:
                raise


def login(credentials):
    name, password = credentials.split(":", 1)
    start_page()
    driver.find_element(By.ID, "Login").send_keys(name)
    driver.find_element(By.ID, "Password").send_keys(password)
    driver.find_element(By.ID, "Login_Button").click()

    def settled(d):
        if d.find_elements(By.ID, "tables"):
            return "page"
        said = d.find_elements(By.ID, "login_message")
        return "refused" if said and said[0].text else False
    try:
        return wait.until(settled) == "page"
    except TimeoutException:
        return False


def menu(label):
    driver.find_element(By.XPATH, f"//div[@id='menu']/button[text()='{label}']").click()


def message_is(text):
    try:
        wait.until(expected_conditions.text_to_be_present_in_element((By.ID, "message"), text))
        return True
    except TimeoutException:
        return False


def every_view():
    """Opens every view of the menu; each must show its tables. The names of those that don't."""
    missing = []
    count = len(driver.find_elements(By.XPATH, "//div[@id='menu']/button"))
    for i in range(count):
        button = driver.find_elements(By.XPATH, "//div[@id='menu']/button")[i]
        label = button.text
        button.click()
        try:
            wait.until(expected_conditions.presence_of_element_located((By.CSS_SELECTOR, "#tables table")))
        except TimeoutException:
            missing.append(label)
    return missing


def script_errors():
    return [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]


def remote_port_field():
    return wait.until(expected_conditions.presence_of_element_located((By.ID, "Channel1_Remote_Port")))


def named(name):
    return wait.until(expected_conditions.presence_of_element_located((By.NAME, name)))


def save():
    """Presses the view's Save; the message it leaves (after the "Saving" placeholder)."""
    driver.execute_script("document.getElementById('message').textContent = 'Saving';")
    driver.find_element(By.XPATH, "//div[@id='page_buttons']/button[text()='Save']").click()
    wait.until(lambda d: d.find_element(By.ID, "message").text not in ("", "Saving"))
    return driver.find_element(By.ID, "message").text


def timeslot_boxes(channel):
    """Channel's timeslot boxes that an operator may change, by name: checked or not."""
    boxes = driver.find_elements(By.CSS_SELECTOR, f"#tables input[type=checkbox][name^='Channel{channel}_Interval_']")
    return {b.get_attribute("name"): b.is_selected() for b in boxes if b.is_enabled()}


def intervals_button(channel, which):
    menu("Intervals")
    button = named(f"Submit_Config_Channel{channel}_Intervals_{which}_All")
    button.click()
    wanted = which == "Enable"
    boxes = timeslot_boxes(channel)
    ok = len(boxes) == 30 and all(v == wanted for v in boxes.values()) and \
        "Channel1_Interval_00" not in boxes and "Channel1_Interval_16" not in boxes
    said = save()
    menu("Intervals")
    named(f"Submit_Config_Channel{channel}_Intervals_{which}_All")
    kept = timeslot_boxes(channel)
    return ok and said == "Saved" and len(kept) == 30 and all(v == wanted for v in kept.values()), said


def still_on_page():
    """The page stays: it never turns into the login page (a bounded look, not a pause)."""
    try:
        WebDriverWait(driver, 6, ignored_exceptions=(StaleElementReferenceException,)).until(
            lambda d: d.find_elements(By.ID, "Login_Button"))
        return False
    except TimeoutException:
        return bool(driver.find_elements(By.ID, "tables"))


try:
    if step(login(admin), "the administrator logs in and gets the full page"):
        host = driver.find_element(By.ID, "header").text
        step("Hostname:" in host and "HOST_TR" not in host, f"the header shows the host row ({host!r})")
        missing = every_view()
        step(not missing, f"every view of the menu shows its tables (not: {missing})")
        driver.find_element(By.ID, "Auto_Reload_Seconds").send_keys("3600")
        driver.find_element(By.XPATH, "//button[text()='Set']").click()
        step(message_is("Auto Reload Counter Set - Ok") and
             wait.until(lambda d: "reboot in 3" in d.find_element(By.ID, "Auto_Reload_Left").text),
             "a reboot countdown is set and shown")
        driver.find_element(By.XPATH, "//button[text()='Off']").click()
        step(wait.until(lambda d: d.find_element(By.ID, "Auto_Reload_Left").text == "no reboot planned"),
             "the countdown is turned off")
        # A request the device does not answer (the fetch fails) is said on the page; nothing is
        # left uncaught in the console.
        driver.execute_script("window.Fetch_Kept = window.fetch;"
                              "window.fetch = function () { return Promise.reject(new TypeError('Failed to fetch')); };")
        driver.find_element(By.ID, "Changes_Apply_Auto").click()
        step(message_is("The device does not answer"), "a request the device does not answer is said on the page")
        driver.execute_script("window.fetch = window.Fetch_Kept; Changes_Apply_Auto_Get();")
        cookie = driver.get_cookie("Session_Token")
        step(cookie is not None and len(cookie["value"]) == 32 and cookie.get("sameSite") == "Strict",
             f"the session token is a SameSite=Strict cookie ({cookie})")
        menu("Channels")
        field = remote_port_field()
        field.clear()
        field.send_keys(port)
        said = save()
        step(said == "Saved", f"the channels form is saved ({said!r})")
        step(remote_port_field().get_attribute("value") == port, "the saved page shows the new port")
        # With auto apply off a save waits in the shared copy: the page says so, and marks it
        # beside Apply Changes until an apply the device took.
        driver.find_element(By.ID, "Changes_Apply_Auto").click()
        step(message_is("Changes Apply Auto Set - Ok"), "auto apply is turned off")
        description = named("Channel1_Description")
        description.clear()
        description.send_keys("waiting")
        said = save()
        pending = driver.find_element(By.ID, "Changes_Pending").text
        step(said == "Saved, not applied" and pending == "Changes saved, not applied",
             f"a save with auto apply off says it is not applied and is marked ({said!r}, {pending!r})")
        driver.find_element(By.ID, "Changes_Apply_Force").click()
        step(message_is("Changes Apply Force - Ok") and
             wait.until(lambda d: d.find_element(By.ID, "Changes_Pending").text == ""),
             "Apply Changes hands the save over and the mark goes")
        driver.find_element(By.ID, "Changes_Apply_Auto").click()
        step(message_is("Changes Apply Auto Set - Ok"), "auto apply is on again")
        rows = len(driver.find_elements(By.CSS_SELECTOR, "#tables input[name$='_Remote_Port']"))
        step(rows == CHANNELS, f"the Channels page shows the daemon's {CHANNELS} channels ({rows})")
        address, size = named("Channel1_Remote_IP"), named("Channel1_Buffer_Size")
        address.clear()
        address.send_keys("10.77.0.300")
        size.clear()
        size.send_keys("999")
        said = save()
        marked = [f.get_attribute("name") for f in driver.find_elements(By.CSS_SELECTOR, "#tables .not_taken")]
        step(said.startswith("Save - Failed") and "Remote IP of channel 1: Not Valid" in said
             and "BUF of channel 1: Value out of range (2000..200000)" in said and "RemPort" not in said
             and sorted(marked) == ["Channel1_Buffer_Size", "Channel1_Remote_IP"],
             f"a save that cannot be taken is reported with its fields' titles and reasons ({said!r}, marked {marked})")
        step(named("Channel1_Remote_IP").get_attribute("value") != "10.77.0.300",
             "the page shows the address the device kept")
        for which in ("Disable", "Enable"):
            ok, said = intervals_button(1, which)
            step(ok, f"the Intervals page's {which} button sets channel 1's timeslots and they are saved ({said!r})")
        driver.find_element(By.ID, "Save_To_Flash").click()
        wait.until(expected_conditions.alert_is_present()).accept()
        step(message_is("Save To Flash - Ok"), "Save To Flash answers Ok")

    if step(login(admin), "the start page again: the administrator logs in"):
        menu("Channels")
        shown = remote_port_field().get_attribute("value")
        step(shown == port, f"channel 1's remote port shows {port} ({shown})")
        driver.save_screenshot(f"{work}/web_channels.png")
        driver.find_element(By.ID, "Logout").click()
        try:
            wait.until(expected_conditions.presence_of_element_located((By.ID, "Login_Button")))
        except Exception:
            pass
        step(bool(driver.find_elements(By.ID, "Login_Button")), "logout returns to the start page")
        device = driver.get_cookie("Device_Token")
        step(device is not None and len(device["value"]) == 32 and device.get("sameSite") == "Strict"
             and device.get("expiry") is not None, f"the device token outlives the session ({device})")

    if step(login(user), "the user logs in"):
        driver.find_element(By.ID, "Reboot").click()
        wait.until(expected_conditions.alert_is_present()).accept()
        step(message_is("Access Denied"), "Reboot as user answers Access Denied")
        driver.save_screenshot(f"{work}/web_reboot_denied.png")
        step(still_on_page(), "the refused user stays on the page")
        menu("Channels")
        step(bool(remote_port_field()), "the refused user's session still serves the pages")
    name = admin.split(":", 1)[0]
    step(not login(name + ":wrong-password"), "a wrong password does not log in")
    step("Access Denied" in driver.find_element(By.ID, "login_message").text, "the login page says Access Denied")
    errors = script_errors()
    step(not errors, f"the pages' scripts raised no error ({errors})")
except Exception as error:  # a step that found no page element: the rest cannot run
    step(False, f"stopped: {type(error).__name__}: {str(error).splitlines()[0] if str(error) else ''}")
    try:
        shown = " ".join((driver.execute_script("return document.body ? document.body.innerText : ''") or "").split())
        print(f"  the page then: {driver.title!r}: {shown[:300]!r}", flush=True)
    except Exception:  # the browser itself is gone
        pass
    driver.save_screenshot(f"{work}/web_failed.png")
finally:
    driver.quit()
sys.exit(failures)
