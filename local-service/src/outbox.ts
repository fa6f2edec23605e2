// Mail the service would send (invitations, finished exports). Nothing leaves the machine: the
// mails are kept in memory, written to the request log, and read back by test control.
export interface Mail {
  to: string;
  subject: string;
  text: string;
  /** Unix seconds. */
  sent_at: number;
}

export class Outbox {
  private mails: Mail[] = [];

  constructor(private readonly quiet: boolean) {}

  send(mail: Mail): void {
    this.mails.push(mail);
    if (!this.quiet) console.log(`local-service: mail to ${mail.to}: ${mail.subject}`);
  }

  list(): readonly Mail[] {
    return this.mails;
  }

  clear(): void {
    this.mails = [];
  }
}
