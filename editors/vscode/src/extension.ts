// Starts the language server korvix-lsp, when it is installed, for every
// Korvix source. Highlighting, comment toggling and the problem matcher of
// korvix-asm come from the package manifest and work without it.
import * as fs from "fs";
import * as path from "path";
import * as vscode from "vscode";
import { LanguageClient, LanguageClientOptions, ServerOptions, TransportKind } from "vscode-languageclient/node";

let client: LanguageClient | undefined;

// The program a name stands for: a path as it is, a bare name looked up on
// PATH. Undefined when there is no such executable file.
function findProgram(name: string): string | undefined {
  const isExecutable = (file: string): boolean => {
    try {
      fs.accessSync(file, fs.constants.X_OK);
      return fs.statSync(file).isFile();
    } catch {
      return false;
    }
  };
  if (name.includes(path.sep) || name.includes("/")) {
    return isExecutable(name) ? name : undefined;
  }
  const suffixes = process.platform === "win32" ? (process.env.PATHEXT ?? ".EXE").split(";") : [""];
  for (const folder of (process.env.PATH ?? "").split(path.delimiter)) {
    if (folder === "") continue;
    for (const suffix of suffixes) {
      const candidate = path.join(folder, name + suffix);
      if (isExecutable(candidate)) return candidate;
    }
  }
  return undefined;
}

export async function activate(context: vscode.ExtensionContext): Promise<void> {
  const output = vscode.window.createOutputChannel("Korvix Assembler");
  context.subscriptions.push(output);
  const settings = vscode.workspace.getConfiguration("korvix.languageServer");
  const name = settings.get<string>("path", "korvix-lsp");
  const args = settings.get<string[]>("arguments", []);
  const program = findProgram(name);
  if (program === undefined) {
    output.appendLine(`${name} was not found; highlighting and the korvix-asm problem matcher work without it.`);
    return;
  }
  const serverOptions: ServerOptions = { command: program, args, transport: TransportKind.stdio };
  const clientOptions: LanguageClientOptions = {
    documentSelector: [
      { scheme: "file", language: "korvix-asm" },
      { scheme: "untitled", language: "korvix-asm" },
    ],
    outputChannel: output,
  };
  client = new LanguageClient("korvix-lsp", "Korvix language server", serverOptions, clientOptions);
  output.appendLine(`Starting ${program} ${args.join(" ")}`.trimEnd());
  await client.start();
}

export async function deactivate(): Promise<void> {
  if (client !== undefined) {
    await client.stop();
    client = undefined;
  }
}
