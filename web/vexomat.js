"use strict";
// The page around the flame library compiled to WebAssembly: it reads the
// options, has the library compose, shows the flame and writes into the address
// how it was composed, so that opening that address composes it again. The text
// answered stays in the page; nothing is sent anywhere and nothing is kept.
(function () {
	const styles = ["educated", "k12", "cold-fusion"];	// the library's style numbers
	const modifiers = [["putz", 2], ["disbelief", 1], ["caps", 4]];
	const defaults = {style: "educated", titles: 0, from: "Yours truly", target: "Mr. Bozo"};
	const subject = "Re: Your mail";
	// Mail programs and browsers cut or refuse longer mailto: links.
	const longestMailLink = 2000;
	const outOfMemory = 5;	// VEXOMAT_FLAME_ERROR_NO_MEMORY

	const page = (id) => document.getElementById(id);
	const form = page("options");
	const answered = page("text");
	const body = page("body");
	const send = page("send");
	const note = page("note");
	const flameOut = page("flame-out");
	// A touch screen raises its keyboard over a text area that takes the focus.
	const touch = matchMedia("(pointer: coarse)");
	const encoder = new TextEncoder();
	const decoder = new TextDecoder();
	const engine = loadEngine();
	let mailLinkFits = true;
	const answeredIn = new Map();	// history entry number -> the text its flame answered
	let entries = 0;

	function loadEngine() {
		const base64 = page("flame-engine").textContent.trim();
		const text = atob(base64);
		const bytes = new Uint8Array(text.length);
		for (let n = 0; n < text.length; n++)
			bytes[n] = text.charCodeAt(n);
		const imports = {env: {emscripten_notify_memory_growth() {}}};
		return WebAssembly.instantiate(bytes, imports).then(({instance}) => {
			instance.exports._initialize();
			return instance.exports;
		}, (error) => {
			throw new Error("This browser cannot run the flame engine: " + error.message);
		});
	}

	// Copies bytes into the library's memory; 0 when it has no room.
	function place(library, bytes) {
		const at = library.malloc(Math.max(bytes.length, 1));
		if (at !== 0)
			new Uint8Array(library.memory.buffer, at, bytes.length).set(bytes);
		return at;
	}

	function compose(library, request) {
		const texts = [request.from + "\0", request.target + "\0", request.text];
		const blocks = texts.map((text) => encoder.encode(text));
		const places = blocks.map((bytes) => place(library, bytes));
		const noMemory = "There is not enough memory to compose a flame of that text.";
		try {
			if (places.includes(0))
				throw new Error(noMemory);
			const reply = request.text !== "";
			const status = library.vexomat_web_compose(request.seed, styles.indexOf(request.style),
				request.titles, places[0], places[1], request.modifiers,
				reply ? places[2] : 0, reply ? blocks[2].length : 0);
			if (status === outOfMemory)
				throw new Error(noMemory);
			if (status !== 0)
				throw new Error("The flame could not be composed (status " + status + ").");
			return decoder.decode(new Uint8Array(library.memory.buffer,
				library.vexomat_web_flame(), library.vexomat_web_flame_length()));
		} finally {
			places.filter((at) => at !== 0).forEach((at) => library.free(at));
		}
	}

	function freshSeed() {
		return crypto.getRandomValues(new Uint32Array(1))[0];
	}

	function readControls() {
		let bits = 0;
		for (const [id, bit] of modifiers) {
			if (page(id).checked)
				bits |= bit;
		}
		return {
			seed: freshSeed(),
			style: form.elements.style.value,
			titles: Number(page("titles").value),
			from: page("from").value,
			target: page("target").value,
			modifiers: bits,
			text: answered.value,
		};
	}

	function setControls(request) {
		page(request.style).checked = true;
		page("titles").value = String(request.titles);
		page("from").value = request.from;
		page("target").value = request.target;
		for (const [id, bit] of modifiers)
			page(id).checked = (request.modifiers & bit) !== 0;
	}

	// The address fragment of a flame; options at their defaults are left out.
	function fragmentOf(request) {
		const parts = ["seed=" + request.seed];
		if (request.style !== defaults.style)
			parts.push("style=" + request.style);
		if (request.titles !== defaults.titles)
			parts.push("titles=" + request.titles);
		for (const name of ["from", "target"]) {
			if (request[name] !== defaults[name])
				parts.push(name + "=" + encodeURIComponent(request[name]));
		}
		for (const [name, bit] of modifiers) {
			if ((request.modifiers & bit) !== 0)
				parts.push(name + "=1");
		}
		return "#" + parts.join("&");
	}

	// A whole number as the command line reads one, leading zeros allowed; null
	// when the text is not one or it is past high.
	function wholeNumber(text, high) {
		if (!/^[0-9]+$/.test(text))
			return null;
		const digits = text.replace(/^0+(?=[0-9])/, "");
		return digits.length <= 10 && Number(digits) <= high ? Number(digits) : null;
	}

	// The flame an address fragment names: null when the fragment is empty, an
	// Error when it names one wrongly, and a request whose seed is null when it has
	// options and no seed. A key given twice takes its last value, as an option
	// given twice on the command line does, and each of its values must be valid.
	function requestOf(fragment) {
		const fields = new URLSearchParams(fragment.replace(/^#/, ""));
		if (fields.toString() === "")
			return null;
		const field = (name, fallback, valid, problem) => {
			const values = fields.getAll(name);
			if (!values.every(valid))
				throw new Error("The address's " + name + " " + problem + ".");
			return values.length > 0 ? values[values.length - 1] : fallback;
		};
		try {
			const seed = field("seed", null, (value) => wholeNumber(value, 4294967295) !== null,
				"is not a whole number from 0 to 4294967295");
			const style = field("style", defaults.style, (value) => styles.includes(value),
				"is not educated, k12 or cold-fusion");
			const titles = field("titles", String(defaults.titles), (value) => wholeNumber(value, 6) !== null,
				"is not a number from 0 to 6");
			// A name field holds one line, and the library's names end at a NUL.
			const name = (key) => field(key, defaults[key], (value) => !/[\r\n\0]/.test(value),
				"holds a line break or a NUL, which a name cannot");
			const from = name("from");
			const target = name("target");
			let bits = 0;
			for (const [key, bit] of modifiers) {
				if (field(key, "0", (value) => value === "0" || value === "1", "is not 0 or 1") === "1")
					bits |= bit;
			}
			return {
				seed: seed === null ? null : wholeNumber(seed, 4294967295),
				style: style,
				titles: wholeNumber(titles, 6),
				from: from,
				target: target,
				modifiers: bits,
				text: answered.value,
			};
		} catch (error) {
			return error;
		}
	}

	// Shows the flame from its start, in view, with the focus where a visitor
	// goes next: into it to edit it, or on Copy where a keyboard would hide it.
	function reveal() {
		body.setSelectionRange(0, 0);
		body.scrollTop = 0;
		(touch.matches ? page("copy") : body).focus({preventScroll: true});
		flameOut.scrollIntoView({block: "nearest"});
	}

	// The state of a history entry is a number; the text its flame answered stays
	// in this page's memory, so that Back and Forward compose the earlier flames
	// again without the text ever being written into the history.
	function newEntry(text) {
		entries += 1;
		answeredIn.set(entries, text);
		return {entry: entries};
	}

	function isKnownEntry() {
		return history.state !== null && answeredIn.has(history.state.entry);
	}

	function entryFor(text) {
		if (!isKnownEntry())
			return newEntry(text);
		answeredIn.set(history.state.entry, text);
		return history.state;
	}

	// Composes and shows a flame; a new one is a history entry of its own, one
	// opened from the address stays in the entry that named it.
	function show(request, isNew) {
		return engine.then((library) => {
			body.value = compose(library, request);
			const address = fragmentOf(request);
			if (isNew && address !== location.hash)
				history.pushState(newEntry(request.text), "", address);
			else
				history.replaceState(entryFor(request.text), "", address);
			page("address-note").hidden = request.text === "";
			note.textContent = "";
			updateMailLink();
			reveal();
		}).catch((error) => {
			note.textContent = error.message;
		});
	}

	function openAddress() {
		if (isKnownEntry())
			answered.value = answeredIn.get(history.state.entry);
		const request = requestOf(location.hash);
		if (request instanceof Error) {
			note.textContent = request.message;
		} else if (request !== null && request.seed === null) {
			setControls(request);
			note.textContent = "This address has options but no seed, so it names no flame: "
				+ "press \"Flame that asshole\" for one with them.";
		} else if (request !== null) {
			setControls(request);
			show(request, false);
		} else {
			// Back to before the first flame.
			body.value = "";
			page("address-note").hidden = true;
			note.textContent = "";
			updateMailLink();
		}
	}

	// Every character of the body is at least one of the link's, so a body longer
	// than a link may be is never encoded: a keystroke costs the same in any body.
	function updateMailLink() {
		const head = "mailto:?subject=" + encodeURIComponent(subject);
		const text = body.value;
		const link = text.length <= longestMailLink
			? head + "&body=" + encodeURIComponent(text.replace(/\n/g, "\r\n")) : null;
		mailLinkFits = link !== null && link.length <= longestMailLink;
		send.href = mailLinkFits ? link : head;
	}

	function copyBody() {
		const copied = () => {
			note.textContent = "Copied.";
		};
		const byHand = () => {
			body.select();
			if (document.execCommand("copy"))
				copied();
			else
				note.textContent = "The browser did not let the page copy; select the text and copy it.";
		};
		if (navigator.clipboard !== undefined)
			navigator.clipboard.writeText(body.value).then(copied, byHand);
		else
			byHand();
	}

	function isTextField(element) {
		return element instanceof HTMLTextAreaElement
			|| (element instanceof HTMLInputElement && element.type === "text");
	}

	form.addEventListener("submit", (event) => {
		event.preventDefault();
		show(readControls(), true);
	});
	// Ctrl+Enter (Cmd+Enter on a Mac) composes from the text to answer, where
	// Enter alone starts a new line, and from the names as Enter does.
	form.addEventListener("keydown", (event) => {
		if (event.key === "Enter" && (event.ctrlKey || event.metaKey) && isTextField(event.target)) {
			event.preventDefault();
			form.requestSubmit();
		}
	});
	answered.addEventListener("input", (event) => {
		if (event.inputType === "insertFromPaste" || event.inputType === "insertFromDrop")
			show(readControls(), true);
	});
	// A text dropped on a text field goes into that field; dropped anywhere else
	// it is answered. Whatever else is dropped (files, a link) is ignored rather
	// than opened in place of the page.
	const intoField = (event) => isTextField(event.target)
		&& event.dataTransfer.types.includes("text/plain");
	document.addEventListener("dragover", (event) => {
		if (!intoField(event))
			event.preventDefault();
	});
	document.addEventListener("drop", (event) => {
		if (intoField(event))
			return;
		event.preventDefault();
		const dropped = event.dataTransfer.getData("text/plain");
		const link = event.dataTransfer.types.includes("text/uri-list");
		if (dropped !== "" && !link && !isTextField(event.target)) {
			answered.value = dropped;
			show(readControls(), true);
		}
	});
	body.addEventListener("input", updateMailLink);
	send.addEventListener("click", (event) => {
		if (!mailLinkFits) {
			event.preventDefault();
			note.textContent = "This flame is too long to hand to a mail program by link: "
				+ "press Copy and paste it into a new mail.";
			page("copy").focus();
		}
	});
	page("copy").addEventListener("click", copyBody);
	// Back and Forward show the flame where reveal() put it, not where the page
	// stood when the entry was left.
	history.scrollRestoration = "manual";
	window.addEventListener("hashchange", openAddress);
	openAddress();
})();
