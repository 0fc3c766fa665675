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
	// The most bytes a book may have: one byte more tells the reader a file is
	// too large, however large, without the page reading the rest of it.
	const mostBookBytes = 1 << 20;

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
	const answeredIn = new Map();	// history entry number -> its flame's text answered and book
	let entries = 0;
	// Entries pushed before a reload outlive it with numbers this load hands out
	// again; each entry carries the load that made it, so an older one is unknown.
	const load = performance.timeOrigin;
	const chooser = page("book");
	// The books the page holds, by the name an address gives them: the compiled
	// one, and each written one as its file's bytes, read when first chosen.
	const builtInBook = {key: "classic", handle: 0, fromFile: false};
	const shelf = new Map([[builtInBook.key, builtInBook]]);
	for (const held of document.querySelectorAll("script.book"))
		shelf.set(held.dataset.name, {key: held.dataset.name, handle: null, fromFile: false, held: held});
	let fileBook = null;	// the book last loaded from a file

	function loadEngine() {
		const base64 = page("flame-engine").textContent.trim();
		const text = atob(base64);
		const bytes = new Uint8Array(text.length);
		for (let n = 0; n < text.length; n++)
			bytes[n] = text.charCodeAt(n);
		// The module is linked for a WASI host, which the page is not: what the
		// library would ask of one (a file by its path, a console, an environment)
		// the page never has it do, and an abort ends the call that made it.
		const unsupported = () => 52;	// ENOSYS
		const imports = {
			env: {emscripten_notify_memory_growth() {}},
			wasi_snapshot_preview1: {
				fd_close: unsupported, fd_write: unsupported, fd_seek: unsupported,
				environ_sizes_get: unsupported, environ_get: unsupported,
				proc_exit(code) {
					throw new Error("The flame engine stopped (" + code + ").");
				},
			},
		};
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
			const status = library.vexomat_web_compose(request.seed, handleOf(library, request.book),
				styles.indexOf(request.style),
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

	function cString(library, at) {
		const memory = new Uint8Array(library.memory.buffer);
		let end = at;
		while (memory[end] !== 0)
			end++;
		return decoder.decode(memory.subarray(at, end));
	}

	// Reads a book from its bytes: its handle (0 when it has errors) and its
	// problems, one a line, each "FILE:LINE:COLUMN: what".
	function readBook(library, bytes, file) {
		const places = [place(library, bytes), place(library, encoder.encode(file + "\0")),
			library.malloc(8)];
		try {
			if (places.includes(0))
				throw new Error("There is not enough memory to read the book " + file + ".");
			const status = library.vexomat_flame_book_parse(places[0], bytes.length, places[1],
				places[2], places[2] + 4);
			if (status === outOfMemory)
				throw new Error("There is not enough memory to read the book " + file + ".");
			const results = new Uint32Array(library.memory.buffer, places[2], 2);
			const [handle, problems] = [results[0], results[1]];
			const said = problems !== 0 ? cString(library, problems) : "";
			library.vexomat_flame_free(problems);
			return {handle: handle, problems: said};
		} finally {
			places.filter((at) => at !== 0).forEach((at) => library.free(at));
		}
	}

	// The library's handle of a book the page holds, read on first use.
	function handleOf(library, book) {
		if (book.handle === null) {
			const held = book.held.textContent.trim();
			const bytes = Uint8Array.from(atob(held), (c) => c.charCodeAt(0));
			const reading = readBook(library, bytes, book.key + ".toml");
			if (reading.handle === 0)
				throw new Error("The book " + book.key + " cannot be read: " + reading.problems);
			book.handle = reading.handle;
		}
		return book.handle;
	}

	function chosenBook() {
		return chooser.value === "file" ? fileBook : shelf.get(chooser.value);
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
			book: chosenBook(),
			style: form.elements.style.value,
			titles: Number(page("titles").value),
			from: page("from").value,
			target: page("target").value,
			modifiers: bits,
			text: answered.value,
		};
	}

	function setControls(request) {
		chooser.value = request.book.fromFile ? "file" : request.book.key;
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
		if (!request.book.fromFile && request.book !== builtInBook)
			parts.push("book=" + request.book.key);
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
			const book = field("book", null, (value) => shelf.has(value),
				"is not " + [...shelf.keys()].join(" or "));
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
				book: book === null ? null : shelf.get(book),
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

	// The state of a history entry is a number; the text its flame answered, and
	// a book loaded from a file, stay in this page's memory, so that Back and
	// Forward compose the earlier flames again without the text ever being
	// written into the history.
	function newEntry(request) {
		entries += 1;
		answeredIn.set(entries, {text: request.text, book: request.book});
		return {load: load, entry: entries};
	}

	function knownEntry() {
		return history.state !== null && history.state.load === load
			? answeredIn.get(history.state.entry) : undefined;
	}

	function entryFor(request) {
		if (knownEntry() === undefined)
			return newEntry(request);
		answeredIn.set(history.state.entry, {text: request.text, book: request.book});
		return history.state;
	}

	// Composes and shows a flame; a new one is a history entry of its own, one
	// opened from the address stays in the entry that named it.
	function show(request, isNew) {
		return engine.then((library) => {
			body.value = compose(library, request);
			const address = fragmentOf(request);
			if (isNew && address !== location.hash)
				history.pushState(newEntry(request), "", address);
			else
				history.replaceState(entryFor(request), "", address);
			page("address-note").hidden = request.text === "";
			page("book-note").hidden = !request.book.fromFile;
			note.textContent = "";
			updateMailLink();
			reveal();
		}).catch((error) => {
			note.textContent = error.message;
		});
	}

	function clearFlame() {
		body.value = "";
		page("address-note").hidden = true;
		page("book-note").hidden = true;
		note.textContent = "";
		updateMailLink();
	}

	function openAddress() {
		const known = knownEntry();
		if (known !== undefined)
			answered.value = known.text;
		const request = requestOf(location.hash);
		// An address names no book loaded from a file; its own entry still has it.
		if (request !== null && !(request instanceof Error) && request.book === null)
			request.book = known !== undefined && known.book.fromFile ? known.book : builtInBook;
		if (request instanceof Error) {
			note.textContent = request.message;
		} else if (request !== null && request.seed === null) {
			clearFlame();
			setControls(request);
			note.textContent = "This address has options but no seed, so it names no flame: "
				+ "press \"Flame that asshole\" for one with them.";
		} else if (request !== null) {
			if (request.book.fromFile)
				showFileBook(request.book);
			setControls(request);
			show(request, false);
		} else {
			// Back to before the first flame.
			clearFlame();
		}
	}

	// The chooser's entry for the book last loaded from a file.
	function showFileBook(book) {
		fileBook = book;
		let option = chooser.querySelector("option[value='file']");
		if (option === null) {
			option = document.createElement("option");
			option.value = "file";
			chooser.append(option);
		}
		option.textContent = book.name + " (" + book.file + ")";
	}

	// Reads a book file the visitor chose, in the page: its problems are shown,
	// and when it has no errors it becomes the book chosen.
	function loadBook(file) {
		const problems = page("book-problems");
		return Promise.all([engine, file.slice(0, mostBookBytes + 1).arrayBuffer()])
			.then(([library, buffer]) => {
				const reading = readBook(library, new Uint8Array(buffer), file.name);
				problems.textContent = reading.problems;
				problems.hidden = reading.problems === "";
				if (reading.handle === 0) {
					note.textContent = "The book " + file.name + " has errors and was not loaded.";
					return;
				}
				const name = cString(library, library.vexomat_flame_book_name(reading.handle));
				showFileBook({key: null, handle: reading.handle, fromFile: true, name: name, file: file.name});
				chooser.value = "file";
				note.textContent = "The book " + file.name + " is loaded"
					+ (reading.problems !== "" ? ", with warnings." : ".");
			}).catch((error) => {
				note.textContent = error.message;
			});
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
	const bookFile = page("book-file");
	page("load-book").addEventListener("click", () => bookFile.click());
	bookFile.addEventListener("change", () => {
		const file = bookFile.files[0];
		// The same file may be chosen again once it is changed.
		bookFile.value = "";
		if (file !== undefined)
			loadBook(file);
	});
	// Back and Forward show the flame where reveal() put it, not where the page
	// stood when the entry was left.
	history.scrollRestoration = "manual";
	window.addEventListener("hashchange", openAddress);
	openAddress();
})();
